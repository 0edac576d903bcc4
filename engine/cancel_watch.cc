// cancel_watch.cc - counts the caller's CAN bytes in a row.
#include "cancel_watch.h"

namespace vizave {

bool SawCancel(CancelWatch* watch, const char* data, std::size_t size) {
  constexpr char kCan = 0x18;
  for (std::size_t i = 0; i < size && watch->Run < kCancelRun; ++i)
    watch->Run = data[i] == kCan ? watch->Run + 1 : 0;
  return watch->Run >= kCancelRun;
}

}  // namespace vizave
