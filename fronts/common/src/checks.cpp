// The reports of the fronts' matcher and exception checks, written through the harness's failure
// path.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "harness/core/failure_value.hpp"
#include "harness_front/checks.hpp"

namespace harness::front {
namespace {

// Takes one failure down one of two paths. The non-fatal path is reached only when fatal is false,
// and it relies on fail not returning, because by then the text has been moved into that call.
void report(bool fatal, std::string text, SourceLocation location) {
  if (fatal) fail(std::move(text), location);
  record_failure(std::move(text), location);
}

}  // namespace

void matcher_failed(bool fatal, const char* heading, std::string value, std::string description,
                    std::string explanation, SourceLocation location) {
  std::string text = std::string(heading) + "\n   value: " + value + "\nexpected: " + description;
  if (!explanation.empty()) {
    // "which has 2 elements" reads as its first word's line, as check_that shows it.
    const bool labelled = explanation.starts_with("which ") || explanation.starts_with("whose ");
    // Both prefixes are six characters long with their blank, so substr(6) stays in range: "which
    // has 2 elements" becomes "which: has 2 elements". An explanation with neither prefix goes
    // whole behind a "which:" label.
    text.append(labelled ? "\n   " + explanation.substr(0, 5) + ": " + explanation.substr(6)
                         : "\n   which: " + explanation);
  }
  report(fatal, std::move(text), location);
}

void nothing_thrown(bool fatal, const char* heading, std::string_view expected, SourceLocation location) {
  report(fatal, std::string(heading) + "\nexpected " + std::string(expected) + "; nothing was thrown", location);
}

void other_thrown(bool fatal, const char* heading, std::string_view expected, SourceLocation location) {
  // Must be called while the exception is being handled, since current_exception_text rethrows it
  // to read it.
  report(fatal, std::string(heading) + "\nexpected " + std::string(expected) + "; " + current_exception_text() +
                    " was thrown",
         location);
}

void message_mismatch(bool fatal, const char* heading, std::string_view message, std::string description,
                      SourceLocation location) {
  report(fatal, std::string(heading) + "\n message: " + value_text(message) + "\nexpected: " + description,
         location);
}

void thrown_unexpectedly(bool fatal, const char* heading, SourceLocation location) {
  report(fatal, std::string(heading) + "\n" + current_exception_text() + " was thrown", location);
}

void plain_failed(bool fatal, const char* heading, std::string_view message, SourceLocation location) {
  std::string text(heading);
  // An empty message leaves the heading alone, with no blank line after it.
  if (!message.empty()) text.append("\n").append(message);
  report(fatal, std::move(text), location);
}

void warn(std::string_view message, SourceLocation location) {
  // A warning fails nothing: it is a line of the test's output, shown as its output is.
  std::cout << "warning at " << location.file << ':' << location.line << ": " << message << '\n';
}

// Rethrows the exception being handled to sort it by type. Call it only inside a handler: a bare
// throw with no active exception ends the process.
std::string current_exception_text() {
  const std::string type = "an exception of type " + exception_type_name(std::current_exception());
  try {
    throw;
  } catch (const std::exception& error) {
    return type + ": " + value_text(error.what());
  } catch (const std::string& text) {
    return type + ": " + value_text(text);
  } catch (const char* text) {
    return type + ": " + value_text(text);
  } catch (...) {
    return type;
  }
}

namespace {

// Added while statics are initialised, read while the tests run.
std::vector<Translator>& translators() {
  // A static local is built on the first call, so a translator added from another source file's
  // static initialisation finds the vector ready, whatever the order of the files.
  static std::vector<Translator> added;
  return added;
}

}  // namespace

bool add_translator(Translator translator) {
  // Kept in the order added, duplicates included. The constant true lets a static variable's
  // initialiser make the call.
  translators().push_back(translator);
  return true;
}

bool has_translators() { return !translators().empty(); }

bool translate_current_exception(std::string& text) {
  // The first translator to return true wins and later ones are not asked, so the order of adding
  // decides between two that know the same exception.
  for (Translator translator : translators()) {
    if (translator(text)) return true;
  }
  return false;
}

// Gives the bare message, without the type and the value_text form that current_exception_text
// adds. It too needs an exception being handled.
std::string current_exception_message() {
  // A translator first: Catch2 and doctest ask them before they read what().
  std::string translated;
  if (translate_current_exception(translated)) return translated;
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    // A std::string must not be built from a null pointer, so a thrown null gives an empty
    // message.
    return text == nullptr ? "" : text;
  } catch (...) {
    // The caller can't tell an exception of some other type from one whose message is empty.
    return "";
  }
}

}  // namespace harness::front
