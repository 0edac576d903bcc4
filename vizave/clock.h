// clock.h - the monotonic clock the engine measures transfers with.
//
// Nanoseconds from an arbitrary origin; never goes back, unaffected by
// changes of the wall clock.
#ifndef VIZAVE_CLOCK_H_
#define VIZAVE_CLOCK_H_

#include <cstdint>

namespace vizave {

std::int64_t MonotonicNanos();

}  // namespace vizave

#endif  // VIZAVE_CLOCK_H_
