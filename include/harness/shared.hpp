#pragma once
// One object for the whole process, shared by the tests that use it: a database seeded once, a
// server started once.
//
//     struct Catalogue { Catalogue() { /* expensive */ } ... };
//     HARNESS_TEST(finds_a_book) { harness::check(harness::shared<Catalogue>().has("Emma"), "Emma"); }

namespace harness {

namespace detail {
// The object `made` points to, first made with `make` under a lock that every shared object
// shares; destroyed with `destroy` after the last test (the last made first), when `made` is
// cleared. Throws what `make` throws, leaving `made` empty.
void* shared_object(void*& made, void* (*make)(), void (*destroy)(void*));
}  // namespace detail

// The one T of the process, default-constructed on first use; concurrent first uses make it once
// and all wait for it. A constructor that throws leaves nothing made: the exception reaches the
// caller (failing its test), and the next use tries again. Destroyed after the last test.
template <class T>
T& shared() {
  static void* made = nullptr;
  return *static_cast<T*>(detail::shared_object(
      made, [] { return static_cast<void*>(new T()); },
      [](void* object) {
        delete static_cast<T*>(object);
        made = nullptr;  // a later use makes a new one
      }));
}

}  // namespace harness
