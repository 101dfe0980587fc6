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
    // Inside the handler the runtime still knows the exception's type, even for a thrown int.
    type = abi::__cxa_current_exception_type();
  }
  if (type == nullptr) return "unknown";
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free; when it fails, the mangled name is
  // returned.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

ThrownException thrown_exception(const std::exception_ptr& error) {
  ThrownException thrown;
  // Rethrowing an empty exception_ptr is undefined: it has no type to tell.
  if (!error) return thrown;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    thrown.text.emplace(exception.what());
    thrown.is_std_exception = true;
  } catch (const std::string& text) {
    thrown.text.emplace(text);
    // Its full name spells out the allocator and the library's inline namespace.
    thrown.type = "std::string";
    return thrown;
  } catch (const char* text) {
    thrown.text.emplace(text != nullptr ? text : "");
  } catch (...) {
  }
  thrown.type = exception_type_name(error);
  if (thrown.type == "unknown") thrown.type.clear();
  return thrown;
}

std::string unexpected_exception_text(const ThrownException& thrown) {
  std::string text = "unexpected exception of ";
  text += thrown.type.empty() ? "unknown type" : "type " + thrown.type;
  if (thrown.text) {
    text += ": ";
    text += *thrown.text;
  }
  return text;
}

BodyEnd foreign_failure(const TestEntry& entry, const std::exception_ptr& error) {
  static thread_local std::string file;
  file = std::string(entry.source_file);
  const SourceLocation location{file.c_str(), entry.start_line, entry.start_col};
  const ThrownException thrown = thrown_exception(error);
  BodyEnd end;
  end.failed = true;
  // The failure value the should-panic rules read stays the exception's own text, or its type.
  if (thrown.text) {
    end.text.emplace(*thrown.text);
  } else {
    end.type_name = thrown.type.empty() ? "unknown" : thrown.type;
  }
  write_thread_stderr({failure_report_head(location),
                       unexpected_exception_text(thrown) + detail::take_left_section_lines(), "\n",
                       backtrace_part(error)});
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

// invoke_once, then what the body left open closed (a front's generators), before the run is.
static BodyEnd run_once(const TestEntry& entry, bool& returned) {
  BodyEnd end = invoke_once(entry, returned);
  detail::body_ended();
  return end;
}

BodyEnd invoke_body(const TestEntry& entry) {
  bool returned = false;
  BodyEnd end = run_once(entry, returned);
  end.failures = end.failed ? 1 : 0;
  if (!detail::sections_met()) return end;
  // The body has sections: a run for each (section.hpp). The first failure is the test's, as it
  // would be in one body; a skip ends the runs, and the test stays failed if a run failed before.
  detail::SectionRuns runs;
  while (!end.skipped && runs.another_run(returned)) {
    BodyEnd next = run_once(entry, returned);
    const unsigned failures = end.failures + (next.failed ? 1 : 0);
    if (next.skipped) {
      if (!end.failed) end = std::move(next);
      end.failures = failures;
      break;
    }
    if (next.failed && !end.failed) end = std::move(next);
    end.failures = failures;
  }
  return end;
}

}  // namespace harness
