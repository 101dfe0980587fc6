#pragma once
// Whether this build runs under a sanitizer: its shadow memory grows with what a process holds and
// it reserves a huge address space, so bounds on memory are judged only without one.

namespace faults {

inline constexpr bool SANITIZED =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Under ThreadSanitizer alone: its runtime takes some signals in its own way.
inline constexpr bool THREAD_SANITIZED =
#if defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace faults
