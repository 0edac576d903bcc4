// machine_rig.h - one protocol machine driven by hand, for its byte-level
// tests: the test is the peer and the clock. It feeds bytes, fires timers
// at a time it chooses and takes what the machine wrote since last asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "memory_files.h"
#include "protocol/transfer_machine.h"

namespace test {

template <vizave::TransferMachine M>
struct MachineRig {
  M Machine;
  std::int64_t Now = 0;

  /// Bytes from the peer, at Now.
  void Feed(std::string_view bytes) {
    Input(Machine, reinterpret_cast<const std::uint8_t*>(bytes.data()),
          bytes.size(), Now);
  }
  /// What the machine wrote since the last take.
  std::string Take() {
    std::string out;
    out.swap(Machine.Io.Out);
    return out;
  }
  /// Bytes from the peer, and the machine's answer.
  std::string In(std::string_view bytes) {
    Feed(bytes);
    return Take();
  }
  /// The clock set to `at` and the timers run.
  std::string TickAt(std::int64_t at) {
    Now = at;
    Tick(Machine, Now);
    return Take();
  }
  /// Streamed data, at most about `room` bytes.
  std::string Stream(std::size_t room) {
    Produce(Machine, room, Now);
    return Take();
  }
};

}  // namespace test
