/*
 * Sorts the command line into options and filters in one pass. read() goes by the leading dashes
 * and hands long options and letter groups to their own readers, which may consume a following
 * argument as a value by advancing the shared next_. Both store through record(), which refuses
 * repeats. The first failure is returned in place of the partial result.
 */
#include "harness/cli/argument_reader.hpp"

#include <algorithm>
#include <optional>

#include "harness/cli/option_table.hpp"

namespace harness {
namespace {

ReadFailure unrecognized(std::string_view name) {
  return {"Unrecognized option: '" + std::string(name) + "'"};
}

ReadFailure missing_value(std::string_view name) {
  return {"Argument to option '" + std::string(name) + "' missing"};
}

// Length of the UTF-8 character that starts with `lead`; stray bytes count as one.
std::size_t char_length(unsigned char lead) {
  // For example, lead byte 0xC3 gives 2, so an unknown two-byte letter is quoted whole in the
  // error.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

class Reader {
 public:
  explicit Reader(const std::vector<std::string>& arguments) : args_(arguments) {}

  std::variant<ReadArguments, ReadFailure> read() {
    bool options_ended = false;
    // The loop has no increment: next_ moves past an argument before it is read, so a value taken
    // by a reader is not seen again.
    for (next_ = 1; next_ < args_.size();) {
      const std::string& arg = args_[next_++];
      std::optional<ReadFailure> failure;
      if (options_ended) {
        result_.filters.push_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
        failure = read_long(std::string_view(arg).substr(2));
      } else if (arg.size() >= 2 && arg[0] == '-') {
        failure = read_group(std::string_view(arg).substr(1));
      } else {
        // A lone "-" and an empty argument end up here too.
        result_.filters.push_back(arg);
      }
      if (failure) return *failure;
    }
    return std::move(result_);
  }

 private:
  std::optional<ReadFailure> read_long(std::string_view body) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionSpec* option = find_long_option(name);
    if (option == nullptr) return unrecognized(name);
    std::string value;
    if (option->takes_value) {
      if (equals != std::string_view::npos) {
        // "--name=" gives an empty value and leaves the next argument alone.
        value = body.substr(equals + 1);
      } else if (next_ < args_.size()) {
        value = args_[next_++];
      } else {
        return missing_value(name);
      }
    } else if (equals != std::string_view::npos) {
      return ReadFailure{"Option '" + std::string(name) + "' does not take an argument"};
    }
    return record(*option, std::move(value));
  }

  std::optional<ReadFailure> read_group(std::string_view letters) {
    std::size_t pos = 0;
    while (pos < letters.size()) {
      const std::size_t length =
          std::min(char_length(static_cast<unsigned char>(letters[pos])), letters.size() - pos);
      const std::string_view letter = letters.substr(pos, length);
      pos += length;
      const OptionSpec* option = find_letter_option(letter);
      if (option == nullptr) return unrecognized(letter);
      std::string value;
      if (option->takes_value) {
        if (pos < letters.size()) {
          value = letters.substr(pos);
          // Ends the loop: if x takes a value, "-x12" gives it "12" and never looks up 1 or 2 as
          // letters.
          pos = letters.size();
        } else if (next_ < args_.size()) {
          value = args_[next_++];
        } else {
          return missing_value(letter);
        }
      }
      if (auto failure = record(*option, std::move(value))) return failure;
    }
    return std::nullopt;
  }

  std::optional<ReadFailure> record(const OptionSpec& option, std::string value) {
    const std::string_view key = option.display_name();
    // The map keeps a view of the key, so the text behind display_name() must outlive the result.
    auto& values = result_.given[key];
    if (!values.empty() && option.long_name != "skip") {
      return ReadFailure{"Option '" + std::string(key) + "' given more than once"};
    }
    // A flag stores an empty string, which is how its repeat is noticed and why value() can call
    // front() on a found entry.
    values.push_back(std::move(value));
    return std::nullopt;
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 1;
  ReadArguments result_;
};

}  // namespace

const std::string* ReadArguments::value(std::string_view name) const {
  auto found = given.find(name);
  return found == given.end() ? nullptr : &found->second.front();
}

std::vector<std::string> ReadArguments::values(std::string_view name) const {
  auto found = given.find(name);
  return found == given.end() ? std::vector<std::string>{} : found->second;
}

std::variant<ReadArguments, ReadFailure> read_arguments(const std::vector<std::string>& arguments) {
  return Reader(arguments).read();
}

}  // namespace harness
