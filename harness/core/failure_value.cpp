#include "harness/core/failure_value.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "harness/core/capture.hpp"
#include "harness/check.hpp"
#include "harness/current_test.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/section_runs.hpp"

namespace harness {

std::string exception_type_name(const std::exception_ptr& error) {
  if (!error) return "unknown";
  const std::type_info* type = nullptr;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    type = abi::__cxa_current_exception_type();
  }
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

BodyEnd foreign_failure(const TestEntry& entry, const std::exception_ptr& error) {
  static thread_local std::string file;
  file = std::string(entry.source_file);
  const SourceLocation location{file.c_str(), entry.start_line, entry.start_col};
  BodyEnd end;
  end.failed = true;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    end.text.emplace(exception.what());
  } catch (const std::string& text) {
    end.text.emplace(text);
  } catch (const char* text) {
    end.text.emplace(text != nullptr ? text : "");
  } catch (...) {
    end.type_name = exception_type_name(error);
  }
  const std::string message =
      end.text ? end.text->str() : "test body threw a value of type `" + end.type_name + "`";
  write_thread_stderr(failure_report(message + detail::take_left_section_lines(), location));
  return end;
}

// One call of the body; `returned` tells whether it came back from the body rather than by a throw.
// Named in namespace harness (not an unnamed one): backtraces end below the body at this frame.
static BodyEnd invoke_once(const TestEntry& entry, bool& returned) {
  returned = false;
  try {
    int status = 0;
    if (entry.row_function != nullptr) {
      entry.row_function(entry.row);
    } else if (entry.body != nullptr) {
      status = entry.body();
    } else {
      entry.function();
    }
    returned = true;
    if (status == 0) return {};
    return BodyEnd{true,
                   "the test returned a termination value with a non-zero status code (" +
                       std::to_string(status) + ") which indicates a failure",
                   {},
                   std::nullopt};
  } catch (TestFailure& failure) {
    return BodyEnd{true, std::move(failure).take_text(), {}, std::nullopt};
  } catch (TestSkipped& skipped) {
    return BodyEnd{false, std::nullopt, {}, skipped.reason()};
  } catch (...) {
    return foreign_failure(entry, std::current_exception());
  }
}

BodyEnd invoke_body(const TestEntry& entry) {
  bool returned = false;
  BodyEnd end = invoke_once(entry, returned);
  if (!detail::sections_met()) return end;
  // The body has sections: a run for each (section.hpp). The first failure is the test's, as it
  // would be in one body; a skip ends the runs, and the test stays failed if a run failed before.
  detail::SectionRuns runs;
  while (!end.skipped && runs.another_run(returned)) {
    BodyEnd next = invoke_once(entry, returned);
    if (next.skipped) {
      if (!end.failed) end = std::move(next);
      break;
    }
    if (next.failed && !end.failed) end = std::move(next);
  }
  return end;
}

}  // namespace harness
