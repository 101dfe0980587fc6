#pragma once
// One object for the whole process, shared by the tests that use it: a database seeded once, a
// server started once.
//
//     struct Catalogue { Catalogue() { /* expensive */ } ... };
//     HARNESS_TEST(finds_a_book) { harness::check(harness::shared<Catalogue>().has("Emma"), "Emma"); }

#include <mutex>

namespace harness {

namespace detail {
// Destroys `object` with `destroy` once the run is over (after the last test, before the process
// ends normally), objects in the reverse order of their making.
void destroy_after_run(void* object, void (*destroy)(void*));
}  // namespace detail

// The one T of the process, default-constructed on first use; concurrent first uses make it once
// and all wait for it. A constructor that throws leaves nothing made: the exception reaches the
// caller (failing its test), and the next use tries again. Destroyed after the last test.
template <class T>
T& shared() {
  static std::mutex making;
  static T* made = nullptr;
  std::lock_guard lock(making);
  if (made == nullptr) {
    T* object = new T();
    detail::destroy_after_run(object, [](void* p) {
      delete static_cast<T*>(p);
      made = nullptr;  // a later use makes a new one
    });
    made = object;
  }
  return *made;
}

}  // namespace harness
