#pragma once
// harness::thread: a std::jthread that belongs to the test that starts it. A check that fails on
// it is charged to that test: the failure report goes to the test's captured output, a fatal check
// ends the thread's function (not the process), and the test fails when it ends. What the thread
// writes to std::cout and std::cerr is captured with the test's output, and current_test_name()
// names the test.
//
//     HARNESS_TEST(counts_from_two_threads) {
//       Counter counter;
//       {
//         harness::thread a([&] { counter.add(1000); });
//         harness::thread b([&] { counter.add(1000); });
//       }  // joined here
//       harness::check_eq(counter.value(), 2000);
//     }
//
// Like std::jthread it joins when destroyed (after asking the function to stop, for a function
// that takes a std::stop_token first); it cannot be detached, so it never outlives its test.
//
// harness.hpp leaves this header out, so that a file of tests that starts no thread does not
// compile <thread>: include <harness/thread.hpp> beside it.

#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace harness {

namespace detail {

struct RunningTest;

// The test running on the calling thread, or nullptr.
RunningTest* running_test() noexcept;

// Runs `body` on the calling (new) thread as part of `test`: its output into the test's capture,
// a failed check or an escaping exception recorded as a failure of the test. Without a test, a
// failure ends the process as on any thread.
void run_on_test_thread(RunningTest* test, void (*body)(void*), void* context);

}  // namespace detail

class thread {
 public:
  thread() noexcept = default;

  template <class F, class... Args>
    requires(!std::is_same_v<std::remove_cvref_t<F>, thread>)
  explicit thread(F&& function, Args&&... args)
      : thread_([test = detail::running_test()](std::stop_token stop, std::decay_t<F> f,
                                                std::decay_t<Args>... a) mutable {
          auto call = [&] {
            if constexpr (std::is_invocable_v<std::decay_t<F>&, std::stop_token, std::decay_t<Args>&...>) {
              f(std::move(stop), a...);
            } else {
              f(a...);
            }
          };
          detail::run_on_test_thread(
              test, [](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
        },
                std::forward<F>(function), std::forward<Args>(args)...) {}

  thread(thread&&) noexcept = default;
  // Joins the thread this one held, then takes `other`'s.
  thread& operator=(thread&&) noexcept = default;

  bool joinable() const noexcept { return thread_.joinable(); }
  void join() { thread_.join(); }
  std::thread::id get_id() const noexcept { return thread_.get_id(); }
  std::stop_source get_stop_source() noexcept { return thread_.get_stop_source(); }
  std::stop_token get_stop_token() const noexcept { return thread_.get_stop_token(); }
  bool request_stop() noexcept { return thread_.request_stop(); }

 private:
  std::jthread thread_;
};

}  // namespace harness
