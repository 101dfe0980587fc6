#pragma once
// The bytes a console chosen by make_console_output writes for a fixed sequence of colours.

#include <memory>
#include <optional>
#include <string>

#include "harness/report/console_output.hpp"
#include "recording_console.hpp"

namespace console_test {

// The bytes a console made for `term` and `msyscon` writes for: red, green, yellow, each followed
// by a reset, with "|" between the pieces.
inline std::string colour_bytes(const std::optional<std::string>& term, const std::optional<std::string>& msyscon) {
  auto sink = std::make_shared<std::string>();
  auto console = harness::make_console_output(std::make_unique<console_test::SinkStream>(sink), term, msyscon);
  for (harness::Color color : {harness::Color::red, harness::Color::green, harness::Color::yellow}) {
    console->set_color(color);
    console->write("|");
    console->reset();
    console->write("|");
  }
  return *sink;
}

}  // namespace console_test
