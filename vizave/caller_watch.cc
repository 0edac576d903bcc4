// caller_watch.cc - counts the caller's CANs and reads its header types.
//
// A hex header is ZPAD ZPAD ZDLE 'B' and two hex digits of the type; a
// binary one ZPAD ZDLE 'A' or 'C' and the type byte, ZDLE-escaped when it
// must be.
#include "caller_watch.h"

namespace vizave {
namespace {

constexpr char kCan = 0x18;  // also ZDLE
constexpr char kPad = '*';
constexpr int kSkip = 5;
constexpr int kAbort = 7;
constexpr int kFileError = 12;

enum Step {
  Idle,
  PadSeen,
  FrameStart,
  HexDigitsNext,
  BinaryTypeNext,
  EscapedNext
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void HeaderType(CallerWatch& watch, int type) {
  if (type == kSkip || type == kAbort || type == kFileError) ++watch.Refusals;
  watch.HeaderStep = Idle;
}

void ScanHeader(CallerWatch& watch, char c) {
  switch (watch.HeaderStep) {
    case PadSeen:
      if (c == kCan)
        watch.HeaderStep = FrameStart;
      else if (c != kPad)
        watch.HeaderStep = Idle;
      return;
    case FrameStart:
      if (c == 'B') {
        watch.HeaderStep = HexDigitsNext;
        watch.HexDigits = watch.HexType = 0;
      } else if (c == 'A' || c == 'C') {
        watch.HeaderStep = BinaryTypeNext;
      } else {
        watch.HeaderStep = c == kPad ? PadSeen : Idle;
      }
      return;
    case HexDigitsNext: {
      const int value = HexValue(c);
      if (value < 0) {
        watch.HeaderStep = c == kPad ? PadSeen : Idle;
        return;
      }
      watch.HexType = watch.HexType * 16 + value;
      if (++watch.HexDigits == 2) HeaderType(watch, watch.HexType);
      return;
    }
    case BinaryTypeNext:
      if (c == kCan)
        watch.HeaderStep = EscapedNext;
      else
        HeaderType(watch, static_cast<unsigned char>(c));
      return;
    case EscapedNext:
      HeaderType(watch, static_cast<unsigned char>(c) ^ 0x40);
      return;
    default:
      if (c == kPad) watch.HeaderStep = PadSeen;
      return;
  }
}

}  // namespace

void WatchCaller(CallerWatch& watch, const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    watch.CanRun = data[i] == kCan ? watch.CanRun + 1 : 0;
    if (watch.CanRun >= kCancelRun) watch.Cancelled = true;
    ScanHeader(watch, data[i]);
  }
}

}  // namespace vizave
