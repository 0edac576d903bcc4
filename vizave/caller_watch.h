// caller_watch.h - what the caller's ZMODEM says, read from the line's
// bytes as the relay passes them on.
//
// Two things lrzsz does not make plain: the caller's cancel (five or more
// CAN bytes in a row; sz does not always act on only five while it sends)
// and the caller turning a file down (a ZSKIP, ZFERR or ZABORT header),
// which sz reports with the same "skipped" it prints for a file the caller
// completed after a reposition. A ZMODEM stream never holds two CANs in a
// row: CAN is ZDLE, always followed by a byte that is not CAN. A YMODEM
// data block may hold any bytes, so the watch is for ZMODEM only; and it
// reads headers only where the caller sends nothing but headers, a
// receiving caller's replies.
#pragma once

#include <cstddef>

namespace vizave {

/// CAN bytes in a row that make a cancel.
constexpr int kCancelRun = 5;

struct CallerWatch {
  int CanRun = 0;          ///< CAN bytes in a row so far
  bool Cancelled = false;  ///< kCancelRun CANs in a row were seen
  unsigned Refusals = 0;   ///< ZSKIP, ZFERR and ZABORT headers seen
  int HeaderStep = 0;      ///< where in a header's frame the scan is
  int HexDigits = 0;       ///< hex digits of a hex header's type so far
  int HexType = 0;
};

/// Feeds bytes from the line.
void WatchCaller(CallerWatch& watch, const char* data, std::size_t size);

}  // namespace vizave
