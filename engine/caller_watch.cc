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

enum Step { kIdle, kPadSeen, kFrameStart, kHexType, kBinaryType, kEscaped };

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void HeaderType(CallerWatch* watch, int type) {
  if (type == kSkip || type == kAbort || type == kFileError) ++watch->Refusals;
  watch->HeaderStep = kIdle;
}

void ScanHeader(CallerWatch* watch, char c) {
  switch (watch->HeaderStep) {
    case kPadSeen:
      if (c == kCan)
        watch->HeaderStep = kFrameStart;
      else if (c != kPad)
        watch->HeaderStep = kIdle;
      return;
    case kFrameStart:
      if (c == 'B') {
        watch->HeaderStep = kHexType;
        watch->HexDigits = watch->HexType = 0;
      } else if (c == 'A' || c == 'C') {
        watch->HeaderStep = kBinaryType;
      } else {
        watch->HeaderStep = c == kPad ? kPadSeen : kIdle;
      }
      return;
    case kHexType: {
      const int value = HexValue(c);
      if (value < 0) {
        watch->HeaderStep = c == kPad ? kPadSeen : kIdle;
        return;
      }
      watch->HexType = watch->HexType * 16 + value;
      if (++watch->HexDigits == 2) HeaderType(watch, watch->HexType);
      return;
    }
    case kBinaryType:
      if (c == kCan)
        watch->HeaderStep = kEscaped;
      else
        HeaderType(watch, static_cast<unsigned char>(c));
      return;
    case kEscaped:
      HeaderType(watch, static_cast<unsigned char>(c) ^ 0x40);
      return;
    default:
      if (c == kPad) watch->HeaderStep = kPadSeen;
      return;
  }
}

}  // namespace

void WatchCaller(CallerWatch* watch, const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    watch->CanRun = data[i] == kCan ? watch->CanRun + 1 : 0;
    if (watch->CanRun >= kCancelRun) watch->Cancelled = true;
    ScanHeader(watch, data[i]);
  }
}

}  // namespace vizave
