// Starts many yex processes at once against one store and checks that none loses, corrupts or
// overwrites an alarm.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "yex_process.hpp"

namespace yex_test {
namespace {

using test_support::read_file;

constexpr int PROCESSES = 16;

// Starts every run before waiting for any, so that they overlap.
std::vector<YexRun> run_all_at_once(const YexHome& home,
                                    const std::vector<std::vector<std::string>>& runs) {
  // Held by pointer, so a running process object stays where it is when the vector grows.
  std::vector<std::unique_ptr<YexProcess>> started;
  for (const auto& args : runs)
    started.push_back(std::make_unique<YexProcess>(args, home.env(), ""));
  std::vector<YexRun> finished;
  // Waits in starting order, not in the order of exit, so results[i] belongs to runs[i]. Both
  // tests rely on this.
  for (auto& process : started) finished.push_back(process->finish());
  return finished;
}

// Everything up to the creation time, which depends on the clock and is left unchecked. The due
// time is absolute so that it is the same for every process.
std::string expected_file_start(const std::string& id) {
  return "{\"id\":\"" + id + "\",\"due\":\"2099-01-01T00:00:00Z\",\"created\":\"";
}

// The number in the body tells which process wrote the file.
std::string expected_file_end(int writer) {
  return "\",\"body\":\"reminder number " + std::to_string(writer) + "\"}\n";
}

TEST(Concurrency, DistinctIdsAreAllStoredIntact) {
  const YexHome home;
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < PROCESSES; ++i) {
    runs.push_back({"new-alarm", "id-" + std::to_string(i), "2099-01-01T00:00:00Z",
                    "reminder number " + std::to_string(i)});
  }
  const std::vector<YexRun> results = run_all_at_once(home, runs);

  for (int i = 0; i < PROCESSES; ++i) {
    const std::string id = "id-" + std::to_string(i);
    // Every process must succeed here, since none shares an id with another.
    EXPECT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_EQ(results[i].err, "NEW-ALARM-SCHEDULED id=" + id + " due=2099-01-01T00:00:00Z\n");
    const std::string content = read_file(home.alarm_file(id));
    EXPECT_TRUE(content.starts_with(expected_file_start(id))) << content;
    EXPECT_TRUE(content.ends_with(expected_file_end(i))) << content;
  }
  // No temporary file is left beside the alarms.
  EXPECT_EQ(home.stored_files().size(), static_cast<std::size_t>(PROCESSES));
}

TEST(Concurrency, SameIdIsStoredExactlyOnceByOneWriter) {
  const YexHome home;
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < PROCESSES; ++i) {
    runs.push_back(
        {"new-alarm", "shared", "2099-01-01T00:00:00Z", "reminder number " + std::to_string(i)});
  }
  const std::vector<YexRun> results = run_all_at_once(home, runs);

  // Index of the process that reported success, -1 while there is none.
  int winner = -1;
  for (int i = 0; i < PROCESSES; ++i) {
    if (results[i].status == 0) {
      // If processes 3 and 7 both succeeded, the check at i = 7 would find 3 here and fail.
      EXPECT_EQ(winner, -1) << "both " << winner << " and " << i << " succeeded";
      winner = i;
      EXPECT_EQ(results[i].err, "NEW-ALARM-SCHEDULED id=shared due=2099-01-01T00:00:00Z\n");
    } else {
      EXPECT_EQ(results[i].status, 1);
      // A loser must get the ordinary duplicate message, not a store failure caused by the race.
      EXPECT_EQ(results[i].err,
                "yex: NEW-ALARM-INVALID: an alarm with id 'shared' already exists\n");
    }
  }
  ASSERT_NE(winner, -1) << "no process stored the alarm";
  const std::string content = read_file(home.alarm_file("shared"));
  EXPECT_TRUE(content.starts_with(expected_file_start("shared"))) << content;
  // The body must be the winner's: had a loser replaced the file later, it would end with another
  // number.
  EXPECT_TRUE(content.ends_with(expected_file_end(winner))) << content;
  // The other fifteen processes may leave nothing behind, not even a temporary file.
  EXPECT_EQ(home.stored_files(), std::vector{home.alarm_file("shared")});
}

}  // namespace
}  // namespace yex_test
