#pragma once
// The unstable-options gate of an executable built to have it open: linking
// harness::unstable_options (unstable_options.cpp) opens it as statics are initialised, so that the
// gated options need neither -Z unstable-options nor TOOLCHAIN_BOOTSTRAP.

namespace harness {

// Opens the gate for the whole executable. Called before main.
void open_gate_for_executable() noexcept;

// Whether the executable was built with the gate open.
bool gate_open_for_executable() noexcept;

}  // namespace harness
