/*
 * Turns a Catch2 or doctest command line into harness arguments plus a selection of tests, or into
 * an error text. Each dialect has one loop that offers an argument to the harness's option table
 * first and reads it as the dialect's own only if that declines. Options that affect each other,
 * the reporter with its output file and the order with its seed, are only noted in the loop and
 * settled after it, so their order on the command line doesn't matter. The first error returned
 * drops the half-filled translation.
 */
#include "command_translation.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "harness/cli/option_table.hpp"

namespace harness::front {
namespace {

using Result = std::variant<Translation, std::string>;

// Accepts a text only if the whole of it is an unsigned decimal number. "12x" stops the parse
// before the end, "-1" doesn't start one and a value beyond 64 bits reports an error, so all three
// give nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string> split_list(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    // The end of the text counts as a last comma, which closes the final item. Empty items are
    // dropped: "a,,b" gives "a" and "b", and "," gives nothing.
    if (i == list.size() || list[i] == ',') {
      if (i > start) items.emplace_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  return items;
}

// A harness option at `arguments[i]`: passed on with its value, and `i` moved past what it took.
bool pass_harness_option(const std::vector<std::string>& arguments, std::size_t& i, Translation& out) {
  const std::string& argument = arguments[i];
  const OptionSpec* option = nullptr;
  bool attached = false;
  if (argument.starts_with("--") && argument.size() > 2) {
    const std::size_t equals = argument.find('=');
    // Looks up the name without its dashes and value: in "--color=always" the '=' is at 7, so five
    // characters from 2 give "color".
    option = find_long_option(std::string_view(argument).substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
    attached = equals != std::string::npos;
  } else if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-') {
    // The harness's letters: -q, -h and -Z (with its value attached or next).
    if (argument != "-q" && argument != "-h" && !argument.starts_with("-Z")) return false;
    option = find_letter_option(std::string_view(argument).substr(1, 1));
    // Anything after the letter is its value, so "-Zname" must not take the next argument as well.
    attached = argument.size() > 2;
  }
  // Nothing has been added and `i` hasn't moved yet, so the caller can still read the argument as
  // the dialect's own.
  if (option == nullptr) return false;
  // The argument is passed on as typed, and `gated` is left alone: only options that the
  // translation itself adds set it.
  out.arguments.push_back(argument);
  // A missing value at the end of the line is no error here; the option then goes on alone.
  if (option->takes_value && !attached && i + 1 < arguments.size()) out.arguments.push_back(arguments[++i]);
  if (option->long_name == "help" || option->long_name == "list") out.exits = true;
  return true;
}

// What a --reporter and an --out ask, once both are read.
std::optional<std::string> apply_reporter(std::string_view dialect_name, const std::optional<std::string>& reporter,
                                          const std::optional<std::string>& out_path, Translation& out) {
  // Without a reporter the name is "console", so an output file given on its own is refused below
  // rather than ignored.
  const std::string name = reporter.value_or("console");
  if (name == "console" || name == "compact") {
    if (out_path) return "--out with the " + name + " reporter is not mapped onto the harness: its console report goes to standard output";
    if (name == "compact") out.arguments.push_back("-q");
    return std::nullopt;
  }
  if (name == "junit" || name == "xml") {
    if (out_path) {
      // With a file, the JUnit report is asked for through junit_file and the arguments stay as
      // they are. Without one, the report becomes the run's format, which needs the gate. "xml" is
      // treated as "junit" in both cases.
      out.junit_file = *out_path;
    } else {
      out.arguments.insert(out.arguments.end(), {"--format", "junit"});
      out.gated = true;
    }
    return std::nullopt;
  }
  return "the " + std::string(dialect_name) + " reporter \"" + name +
         "\" is not mapped onto the harness (console, compact, junit and xml are)";
}

// How a dialect words its order and its seed.
struct OrderWords {
  std::string_view dialect;
  std::string_view seed_option;
  std::string_view plain_order;  // the dialect's name for its order by name, the harness's
  bool seed_of_the_clock;        // the seed may be `time`
};
constexpr OrderWords CATCH2_ORDER{"Catch2", "--rng-seed", "lex", true};
constexpr OrderWords DOCTEST_ORDER{"doctest", "--rand-seed", "name", false};

// What an order and a seed ask, once both are read.
std::optional<std::string> apply_order(const OrderWords& words, const std::optional<std::string>& order,
                                       const std::optional<std::string>& seed, Translation& out) {
  // Only a dialect whose words allow it may say `time`; for the other it fails the number check
  // below and is refused.
  const bool clock = words.seed_of_the_clock && seed == "time";
  if (seed && !clock && !number(*seed)) {
    return "the " + std::string(words.dialect) + " option " + std::string(words.seed_option) + " takes " +
           (words.seed_of_the_clock ? "`time` or a number" : "a number") + ", not \"" + *seed + "\"";
  }
  // Set before the order is looked at, because the shuffle reads out.seed. The seed is kept even
  // without a random order, for the random generators.
  if (seed && !clock) out.seed = number(*seed);
  if (order && *order == "rand") {
    out.gated = true;
    // "--order rand --rng-seed 42" becomes "--shuffle-seed 42". With no seed, or with `time`,
    // out.seed is empty and a plain "--shuffle" leaves the choice of seed to the harness.
    if (out.seed) {
      out.arguments.insert(out.arguments.end(), {"--shuffle-seed", std::to_string(*out.seed)});
    } else {
      out.arguments.push_back("--shuffle");
    }
  } else if (order && *order != words.plain_order) {
    return "the " + std::string(words.dialect) + " order \"" + *order + "\" is not mapped onto the harness (" +
           std::string(words.plain_order) + ", its order by name, and rand are)";
  }
  return std::nullopt;
}

// Reads the arguments in one pass, collecting the test patterns apart from the harness's
// arguments, then settles the reporter, the exact names, the order and the selection in turn.
Result translate_catch2(const std::vector<std::string>& arguments) {
  Translation out;
  // The first place belongs to the program path, so an empty text fills it when there are no
  // arguments at all.
  out.arguments.push_back(arguments.empty() ? std::string() : arguments[0]);
  std::vector<std::string> patterns;
  std::optional<std::string> reporter, out_path, order, seed;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // After "--" the rest are patterns even if they begin with a dash; the "--" itself is
      // dropped.
      patterns.insert(patterns.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    }
    if (pass_harness_option(arguments, i, out)) continue;
    if (argument.empty() || argument[0] != '-') {
      patterns.push_back(argument);
      continue;
    }
    // The option's name and its value: attached after '=' or the next argument.
    const std::size_t equals = argument.find('=');
    // With no '=' the position is npos and the name is the whole argument.
    const std::string name = argument.substr(0, equals);
    const auto value = [&]() -> std::optional<std::string> {
      if (equals != std::string::npos) return argument.substr(equals + 1);
      // Moves the loop's `i` past the value, so call this at most once for an option. `argument`
      // still refers to the option itself.
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    if (name == "-?") {
      out.arguments.push_back("--help");
      out.exits = true;
    } else if (name == "-l" || name == "--list-tests" || name == "--list-test-names-only") {
      out.arguments.push_back("--list");
      out.exits = true;
    } else if (name == "-d" || name == "--durations") {
      const std::optional<std::string> given = value();
      if (given == "yes") {
        out.arguments.push_back("--report-time");
        out.gated = true;
      } else if (given != "no") {
        // A missing value ends here too, as an empty optional is unequal to both "yes" and "no".
        return "the Catch2 option " + name + " takes yes or no";
      }
    } else if (name == "-a" || name == "--abort") {
      out.arguments.push_back("--fail-fast");
      out.gated = true;
    } else if (name == "-r" || name == "--reporter" || name == "-o" || name == "--out" || name == "-x" ||
               name == "--abortx" || name == "--order" || name == "--rng-seed" || name == "--use-colour" ||
               name == "--colour-mode" || name == "-c" || name == "--section") {
      const std::optional<std::string> given = value();
      // Every option of this branch takes a value, so one check serves them all. An empty value,
      // as in "--out=", passes it.
      if (!given) return "the Catch2 option " + name + " needs a value";
      if (name == "-r" || name == "--reporter") {
        // Catch2 3's "junit::out=report.xml" names the file with the reporter.
        const std::size_t file = given->find("::out=");
        reporter = given->substr(0, file);
        // In "junit::out=report.xml" the mark is found at 5 and is six characters long, so the
        // file name starts at 11. Without the mark, an earlier out_path stays.
        if (file != std::string::npos) out_path = given->substr(file + 6);
      } else if (name == "-o" || name == "--out") {
        out_path = *given;
      } else if (name == "-x" || name == "--abortx") {
        // An empty optional is unequal to 1, so text that is no number is refused along with the
        // other counts.
        if (number(*given) != 1) return "the Catch2 option " + name + " " + *given + " is not mapped onto the harness (only 1, as --abort)";
        out.arguments.push_back("--fail-fast");
        out.gated = true;
      } else if (name == "--order") {
        order = *given;
      } else if (name == "-c" || name == "--section") {
        // Each use adds one step, so the order of repeated options is the order of the path.
        out.sections.path.push_back(*given);
      } else if (name == "--rng-seed") {
        seed = *given;
      } else {
        const std::string& mode = *given;
        if (mode == "yes" || mode == "ansi" || mode == "win32") {
          out.arguments.insert(out.arguments.end(), {"--color", "always"});
        } else if (mode == "no" || mode == "none") {
          // "auto" and "default" pass the checks without adding an argument, which leaves the
          // harness's own choice of colour.
          out.arguments.insert(out.arguments.end(), {"--color", "never"});
        } else if (mode != "auto" && mode != "default") {
          return "the Catch2 option " + name + " takes no value \"" + mode + "\"";
        }
      }
    } else {
      return "the Catch2 option " + name + " is not mapped onto the harness";
    }
  }
  // If an option was repeated, the last value read is the one settled here.
  if (std::optional<std::string> error = apply_reporter("Catch2", reporter, out_path, out)) return *error;
  if (std::find(out.arguments.begin(), out.arguments.end(), "--exact") != out.arguments.end()) {
    // `--exact <name>`, as harness_discover_tests runs each test: the names are the harness's own
    // filters, matched whole whatever they hold, never test patterns.
    out.arguments.insert(out.arguments.end(), patterns.begin(), patterns.end());
    // Emptied so that parse_test_selection below doesn't read the exact names as patterns as well.
    patterns.clear();
  }
  if (auto error = apply_order(CATCH2_ORDER, order, seed, out)) return *error;
  std::variant<TestSelection, std::string> selection = parse_test_selection(patterns);
  if (auto* error = std::get_if<std::string>(&selection)) return *error;
  out.selection = std::get<TestSelection>(std::move(selection));
  return out;
}

// doctest's options are "-name=value", "--name=value" or "--dt-name=value", each with a short
// and a long name.
struct DoctestOption {
  std::string_view short_name;
  std::string_view long_name;
};
// Also lists options that translate_doctest has no branch for, so that they are reported as not
// mapped rather than as unknown. A new option needs its row here before a branch can match its
// long name.
constexpr DoctestOption DOCTEST_OPTIONS[] = {
    {"tc", "test-case"},      {"tce", "test-case-exclude"}, {"ts", "test-suite"},  {"tse", "test-suite-exclude"},
    {"sf", "source-file"},    {"sfe", "source-file-exclude"}, {"ltc", "list-test-cases"}, {"r", "reporters"},
    {"o", "out"},             {"ob", "order-by"},         {"rs", "rand-seed"},     {"aa", "abort-after"},
    {"ns", "no-skip"},        {"nc", "no-colors"},        {"fc", "force-colors"},  {"sc", "subcase"},
    {"sce", "subcase-exclude"}, {"lts", "list-test-suites"}, {"s", "success"},     {"d", "duration"},
    {"e", "exit"},            {"nr", "no-run"},           {"v", "version"},        {"c", "count"},
    {"nb", "no-breaks"},      {"ni", "no-intro"},         {"nv", "no-version"},    {"gfl", "gnu-file-line"},
    {"ne", "no-exitcode"},    {"m", "minimal"},           {"q", "quiet"},          {"npf", "no-path-filenames"},
    {"nln", "no-line-numbers"}, {"ntio", "no-time-in-output"}, {"nss", "no-skipped-summary"},
    {"cs", "case-sensitive"}, {"ndo", "no-debug-output"}, {"nt", "no-throw"},
};

// The long name of a doctest option written as `written` (without its value), or empty.
std::string_view doctest_option(std::string_view written) {
  std::string_view bare = written;
  // The longest prefix is tried first: "--dt-tc" must become "tc", whereas taking off only "--"
  // would leave "dt-tc", which matches no row.
  if (bare.starts_with("--dt-")) bare.remove_prefix(5);
  else if (bare.starts_with("--")) bare.remove_prefix(2);
  else if (bare.starts_with("-")) bare.remove_prefix(1);
  for (const DoctestOption& option : DOCTEST_OPTIONS) {
    // The view returned points into the constant table, not into `written`, so it stays valid
    // after the argument's text is gone.
    if (bare == option.short_name || bare == option.long_name) return option.long_name;
  }
  return {};
}

bool flag_value(const std::optional<std::string>& value) {
  // A flag with no value is on. One with a value is on only for these four spellings, so "=false",
  // "=0" and an empty value turn it off.
  return !value || *value == "true" || *value == "1" || *value == "yes" || *value == "on";
}

// Unlike the Catch2 loop, this one passes plain names straight to the harness as filters, and
// takes an option's value only from the same argument.
Result translate_doctest(const std::vector<std::string>& arguments) {
  Translation out;
  out.arguments.push_back(arguments.empty() ? std::string() : arguments[0]);
  std::optional<std::string> reporter, out_path, order, seed;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // Copies from "--" itself onwards, so the harness receives the separator and what follows it
      // untouched.
      out.arguments.insert(out.arguments.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    // Neither spelling is in the doctest table, so without this step both would end as unknown
    // options.
    if (argument == "-?" || argument == "--dt-help") {
      out.arguments.push_back("--help");
      out.exits = true;
      continue;
    }
    // Comes before the doctest table, so a spelling that both know is the harness's: a plain "-q"
    // is passed on here and doesn't reach the quiet branch below.
    if (pass_harness_option(arguments, i, out)) continue;
    if (argument.empty() || argument[0] != '-') {
      out.arguments.push_back(argument);  // the harness's own name filter
      continue;
    }
    // The first '=' or ':' divides name from value, and later ones belong to the value: "-tc=ns:a"
    // gives "-tc" and "ns:a".
    const std::size_t equals = argument.find_first_of("=:");
    const std::string written = argument.substr(0, equals);
    const std::optional<std::string> value =
        equals == std::string::npos ? std::nullopt : std::optional<std::string>(argument.substr(equals + 1));
    const std::string_view name = doctest_option(written);
    const auto needs_value = [&]() -> std::optional<std::string> {
      // "-tc name" is refused, since the next argument is never read as a value.
      if (!value || value->empty()) return "the doctest option " + written + " needs a value after '='";
      return std::nullopt;
    };
    if (name == "test-case" || name == "test-case-exclude" || name == "test-suite" || name == "test-suite-exclude" ||
        name == "source-file" || name == "source-file-exclude" || name == "subcase" || name == "subcase-exclude") {
      if (auto error = needs_value()) return *error;
      // The chain ends in a default, so a name added to the condition above without a case here
      // would silently land among the excluded subcases.
      std::vector<std::string>& list = name == "test-case"             ? out.filters.test_cases
                                       : name == "test-case-exclude"   ? out.filters.test_cases_excluded
                                       : name == "test-suite"          ? out.filters.suites
                                       : name == "test-suite-exclude"  ? out.filters.suites_excluded
                                       : name == "source-file"         ? out.filters.files
                                       : name == "source-file-exclude" ? out.filters.files_excluded
                                       : name == "subcase"             ? out.sections.included
                                                                       : out.sections.excluded;
      // Repeated options add up: "-tc=a,b -tc=c" leaves a, b and c in the list.
      for (std::string& item : split_list(*value)) list.push_back(std::move(item));
    } else if (name == "list-test-cases") {
      if (flag_value(value)) {
        out.arguments.push_back("--list");
        out.exits = true;
      }
    } else if (name == "reporters" || name == "out" || name == "order-by" || name == "rand-seed" ||
               name == "abort-after") {
      if (auto error = needs_value()) return *error;
      if (name == "reporters") reporter = *value;
      else if (name == "out") out_path = *value;
      else if (name == "order-by") order = *value;
      else if (name == "rand-seed") seed = *value;
      else if (const std::optional<std::uint64_t> count = number(*value); count == 1) {
        out.arguments.push_back("--fail-fast");
        out.gated = true;
      } else if (count != 0) {
        // Reached by counts above 1 and by text that is no number, as an empty optional differs
        // from 0 as well. A count of 0 asks for nothing and passes.
        return "the doctest option " + written + "=" + *value + " is not mapped onto the harness (only 1, to stop at the first failure, and 0)";
      }
    } else if (name == "no-skip") {
      // Assigned rather than only switched on, so a later "--no-skip=false" undoes an earlier
      // "--no-skip".
      out.run_skipped = flag_value(value);
    } else if (name == "no-breaks" || name == "no-intro" || name == "no-version" || name == "gnu-file-line") {
      // What these ask of doctest's report the harness's does already: it never breaks into a
      // debugger, prints no banner and writes file:line:column.
    } else if (name == "duration") {
      if (flag_value(value)) {
        out.arguments.push_back("--report-time");
        out.gated = true;
      }
    } else if (name == "minimal" || name == "quiet") {
      if (flag_value(value)) out.arguments.push_back("-q");
    } else if (name == "no-exitcode") {
      out.exit_zero = flag_value(value);
    } else if (name == "no-colors" || name == "force-colors") {
      // An option turned off adds nothing: "--no-colors=false" doesn't force colours on.
      if (flag_value(value)) out.arguments.insert(out.arguments.end(), {"--color", name == "no-colors" ? "never" : "always"});
    } else if (!name.empty()) {
      // The table knows the option but no branch above takes it. An empty name means that the
      // table doesn't know it either.
      return "the doctest option " + written + " is not mapped onto the harness";
    } else {
      return "unknown option " + written;
    }
  }
  if (std::optional<std::string> error = apply_reporter("doctest", reporter, out_path, out)) return *error;
  if (auto error = apply_order(DOCTEST_ORDER, order, seed, out)) return *error;
  return out;
}

}  // namespace

Result translate_arguments(Dialect dialect, const std::vector<std::string>& arguments) {
  return dialect == Dialect::catch2 ? translate_catch2(arguments) : translate_doctest(arguments);
}

}  // namespace harness::front
