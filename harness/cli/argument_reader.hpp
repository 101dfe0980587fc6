#pragma once
// The syntax of the command line: which options were given, with which values, and which
// arguments are name filters. Nothing here gives options a meaning.

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace harness {

// The arguments after the program path, sorted into options and filters.
struct ReadArguments {
  std::vector<std::string> filters;
  // The values given for each option, keyed by its long name (its letter when it has none);
  // a flag that was given holds one empty value. Only --skip may hold more than one.
  std::map<std::string_view, std::vector<std::string>> given;

  bool has(std::string_view name) const { return given.count(name) != 0; }
  // The first value given for `name`, or nullptr when it was not given.
  const std::string* value(std::string_view name) const;
  // Every value given for `name`, in command-line order.
  std::vector<std::string> values(std::string_view name) const;
};

// Why the arguments could not be read; `message` is the usage-error text.
struct ReadFailure {
  std::string message;
};

// Reads `arguments` (the first being the program path, which is skipped) left to right: "--"
// ends option reading, "--name[=value]" is a long option, "-abc" a group of one-letter options
// (a letter that takes a value takes the rest of the group), anything else a filter. An option
// that takes a value and has none attached takes the next argument, whatever it looks like.
// The first problem met ends reading.
std::variant<ReadArguments, ReadFailure> read_arguments(const std::vector<std::string>& arguments);

}  // namespace harness
