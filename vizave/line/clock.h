// clock.h - the monotonic clock the engine measures transfers with.
//
// Nanoseconds from an arbitrary origin; never goes back, unaffected by
// changes of the wall clock.
#pragma once

#include <cstdint>

namespace vizave {

std::int64_t MonotonicNanos();

}  // namespace vizave
