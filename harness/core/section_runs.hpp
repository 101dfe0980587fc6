#pragma once
// The runs of a test body that has sections: which sections a run enters, and whether another
// run is due (the rules are at the top of include/harness/section.hpp).

#include <memory>
#include <string>

namespace harness::detail {

struct SectionTree;

// Whether a section was met on the calling thread since the body began: one thread-local read,
// all that a body without sections pays.
bool sections_met() noexcept;

// The context lines (each after a line feed) that were alive in the innermost section an exception
// left on the calling thread, once; "" when none. For the report of an exception that escapes.
std::string take_left_section_lines();

// Sections that outlive the block they are opened in (a front's generated values, each holding
// the rest of its scope) are closed by `close`, which the body's call runs once when the body has
// returned or thrown, before the run is closed. Set on the body's thread; each run sets its own.
void close_at_body_end(void (*close)()) noexcept;
// Runs and forgets the calling thread's close_at_body_end; nothing when none is set.
void body_ended();

// Owns the calling thread's sections from the body's first run on, and forgets them when it
// ends, so that the next test on the thread begins with none. Make one only when sections_met().
class SectionRuns {
 public:
  SectionRuns() noexcept;
  ~SectionRuns();
  SectionRuns(const SectionRuns&) = delete;
  SectionRuns& operator=(const SectionRuns&) = delete;

  // Closes the run that just ended, which returned from the body (`returned`) or was ended by a
  // failure, an exception or a skip; true when a further run is due, and then opens it.
  bool another_run(bool returned);

 private:
  std::unique_ptr<SectionTree> tree_;
};

}  // namespace harness::detail
