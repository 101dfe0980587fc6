// Generators as sections: the value a run takes is a section that stays open to the end of its
// scope, and the values after it are met, passed over, when it closes, so that later runs take them.

#include <memory>
#include <vector>

#include "harness/core/section_runs.hpp"
#include "harness/plan/siphash.hpp"
#include "harness_front/engine.hpp"

namespace harness::front {
namespace {

struct OpenGenerator {
  std::unique_ptr<detail::Section> section;
  std::vector<std::string> later;  // the names of the values after the one taken
  SourceLocation at;
};

// Made by a thread's first generator and dropped when its last one closes: a thread_local object
// with a destructor crashed at the exit of a worker thread under MinGW and Wine.
thread_local std::vector<OpenGenerator>* open_generators = nullptr;

std::size_t open_count() { return open_generators == nullptr ? 0 : open_generators->size(); }

// The seed that random generators draw from, the same on every run of the process.
std::uint64_t random_seed = 0x5eed;

std::uint64_t draw_bits(std::uint64_t site, std::uint64_t index) {
  SipHasher13 hasher;
  hasher.write_u64(random_seed);
  hasher.write_u64(site);
  hasher.write_u64(index);
  return hasher.finish();
}

void close_above(std::size_t depth) {
  while (open_count() > depth) {
    OpenGenerator generator = std::move(open_generators->back());
    open_generators->pop_back();
    if (open_generators->empty()) {
      delete open_generators;
      open_generators = nullptr;
    }
    generator.section.reset();
    // Met now, after the value taken has closed, the later values are passed over on this run and
    // known to the sections' tree, which runs the body again for each.
    for (const std::string& name : generator.later) detail::Section passed(name, generator.at);
  }
}

void close_all() { close_above(0); }

}  // namespace

void set_random_seed(std::uint64_t seed) { random_seed = seed; }

std::size_t open_generator(std::size_t count, const std::vector<std::string>& names, SourceLocation at) {
  for (std::size_t i = 0; i < count; ++i) {
    auto section = std::make_unique<detail::Section>(names[i], at);
    if (!*section) continue;
    if (open_generators == nullptr) open_generators = new std::vector<OpenGenerator>;
    open_generators->push_back(OpenGenerator{
        std::move(section), std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end()),
        at});
    // What the test's body leaves open closes when the body's call ends.
    detail::close_at_body_end(&close_all);
    return i;
  }
  return 0;
}

GeneratorScope::GeneratorScope() noexcept : depth_(open_count()) {}

GeneratorScope::~GeneratorScope() { close_above(depth_); }

std::int64_t random_integer(std::int64_t low, std::int64_t high, std::uint64_t site, std::uint64_t index) {
  if (high <= low) return low;
  const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
  const std::uint64_t bits = draw_bits(site, index);
  return low + static_cast<std::int64_t>(span == 0 ? bits : bits % span);
}

double random_real(double low, double high, std::uint64_t site, std::uint64_t index) {
  const double unit = static_cast<double>(draw_bits(site, index) >> 11) / static_cast<double>(1ULL << 53);
  return low + (high - low) * unit;
}

}  // namespace harness::front
