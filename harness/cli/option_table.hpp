#pragma once
// The options the harness's command line knows, in the order the help text shows them.

#include <span>
#include <string_view>

namespace harness {

// One option of the command line. An option has a one-letter name, a long name, or both.
struct OptionSpec {
  char letter = '\0';               // the one-letter name, '\0' when there is none
  std::string_view long_name;       // without the dashes; empty when there is none
  std::string_view hint;            // the value hint; empty for a flag
  bool takes_value = false;         // flags take no value
  bool gated = false;               // refused unless -Z unstable-options opens the gate
  bool listed = true;               // shown in the help text
  std::string_view description;     // stored lines separated by '\n'

  // The name shown in a "given more than once" message: the long name when there is one.
  std::string_view display_name() const {
    return long_name.empty() ? std::string_view(&letter, 1) : long_name;
  }
};

// Every option, in help-text order; unlisted options come last.
std::span<const OptionSpec> option_table();

// The option with long name `name`, or nullptr.
const OptionSpec* find_long_option(std::string_view name);
// The option with one-letter name `letter`, or nullptr.
const OptionSpec* find_letter_option(std::string_view letter);

}  // namespace harness
