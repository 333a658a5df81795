#pragma once

// Marks the rare branch of a test, so the compiler lays the common path out
// straight; a function kept out of the loop that calls it; and one always built
// into its caller.
#if defined(__GNUC__)
#define HD_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#define HD_NOINLINE __attribute__((noinline))
#define HD_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define HD_UNLIKELY(condition) (condition)
#define HD_NOINLINE
#define HD_ALWAYS_INLINE inline
#endif
