// Linked into an executable (harness::unstable_options), opens its unstable-options gate: the
// gated options (--format json and junit, --shuffle, --fail-fast, --report-time, ...) are
// accepted without -Z unstable-options and without TOOLCHAIN_BOOTSTRAP.

#include "harness/cli/gate.hpp"

namespace {

const bool opened = [] {
  harness::open_gate_for_executable();
  return true;
}();

}  // namespace
