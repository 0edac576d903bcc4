// loopback.h - one of our senders against one of our receivers in memory,
// through a faulty channel each way, on a clock of the test's own: time
// moves a step each round that carried bytes and jumps to the next timer
// when nothing moved, so that a session of minutes runs in milliseconds.
// Timers fire once due, as the pump fires them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "faulty_channel.h"
#include "memory_files.h"
#include "protocol/transfer_machine.h"

namespace test {

struct LoopbackOptions {
  std::size_t Room = 16384;     ///< what the sender may stream a round
  std::int64_t StepMillis = 1;  ///< the clock's step in a round that moved
  int MostRounds = 200000;      ///< a session still running after: hung
};

struct LoopbackResult {
  bool Ended = false;    ///< both sides ended, their last bytes carried
  std::int64_t Now = 0;  ///< the clock when it stopped
};

namespace detail {

template <vizave::TransferMachine From, vizave::TransferMachine To>
bool Carry(From& from, FaultyChannel& channel, To& to, std::int64_t now) {
  if (from.Io.Out.empty()) return false;
  const std::string bytes = channel.Pass(from.Io.Out);
  from.Io.Out.clear();
  Input(to, U8(bytes), bytes.size(), now);
  return true;
}

}  // namespace detail

/// Runs both machines from Start until both have ended (or nothing waits
/// for anything, or MostRounds pass).
template <vizave::TransferMachine S, vizave::TransferMachine R>
LoopbackResult RunLoopback(S& sender, R& receiver, FaultyChannel& down,
                           FaultyChannel& up, LoopbackOptions options = {}) {
  using vizave::SessionEnd;
  LoopbackResult result;
  std::int64_t& now = result.Now;
  Start(receiver, now);
  Start(sender, now);
  for (int round = 0; round < options.MostRounds; ++round) {
    Produce(sender, options.Room, now);
    bool moved = detail::Carry(sender, down, receiver, now);
    moved = detail::Carry(receiver, up, sender, now) || moved;
    if (sender.Io.End != SessionEnd::Running &&
        receiver.Io.End != SessionEnd::Running && sender.Io.Out.empty() &&
        receiver.Io.Out.empty()) {
      result.Ended = true;
      break;
    }
    if (moved) {
      now += options.StepMillis;
    } else {
      const std::int64_t next = std::min(Deadline(sender), Deadline(receiver));
      if (next == vizave::kNever) break;  // nobody waits for anything: a hang
      now = std::max(now, next);
    }
    if (now >= Deadline(sender)) Tick(sender, now);
    if (now >= Deadline(receiver)) Tick(receiver, now);
  }
  return result;
}

}  // namespace test
