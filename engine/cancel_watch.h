// cancel_watch.h - notices the caller's ZMODEM cancel among the line's
// bytes.
//
// The cancel is five or more CAN bytes in a row. A ZMODEM stream never
// holds two: CAN is ZDLE, and ZDLE is always followed by a byte that is
// not CAN. sz does not always act on a cancel of only five CANs while it
// sends, so the relay watches for it itself. A YMODEM data block may hold
// any bytes, so there the watch is off.
#ifndef VIZAVE_CANCEL_WATCH_H_
#define VIZAVE_CANCEL_WATCH_H_

#include <cstddef>

namespace vizave {

/// CAN bytes in a row that make a cancel.
constexpr int kCancelRun = 5;

struct CancelWatch {
  int Run = 0;  ///< CAN bytes in a row so far
};

/// Feeds bytes from the line; true once kCancelRun CANs in a row were seen
/// (and from then on).
bool SawCancel(CancelWatch* watch, const char* data, std::size_t size);

}  // namespace vizave

#endif  // VIZAVE_CANCEL_WATCH_H_
