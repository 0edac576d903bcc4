// pump.h - runs one protocol machine over the line until it has ended.
//
// The pump does all the I/O the machine may not: it polls the line, reads
// what comes in large reads and hands it to the machine with the time,
// writes what the machine wants sent, lets it produce streamed data while
// the line takes more, fires its timers, and watches for what ends a
// transfer from outside (a dropped line, a lost carrier, the idle limit, a
// stop signal). The machine's events and notices go to an observer as they
// come; nothing here decides a file's fate.
#pragma once

#include <cstdint>
#include <string>

#include "engine_limits.h"
#include "line/line.h"
#include "line/machine_handle.h"

namespace vizave {

/// Why the pump stopped.
enum class PumpEnd {
  Finished,     ///< the machine ended by itself (see its Io.End)
  LineDropped,  ///< reading or writing the line failed (hang-up, EIO, EOF)
  CarrierLost,  ///< carrier detect went low while watched
  Idle,         ///< the transfer did not move on for the idle limit
  Stopped,      ///< SIGINT, SIGTERM or SIGHUP
};

struct PumpOptions {
  bool WatchCarrier = false;
  /// The transfer ends when, for this long, it did not move on (the
  /// machine's Io.AdvancedAt): noise, typing and resends do not count.
  std::int64_t IdleLimitMillis = std::int64_t{kIdleLimitSeconds} * 1000;
  /// The line carries a telnet connection (line/telnet.h).
  bool Telnet = false;
};

/// What the pump tells about the run as it goes. Every call is made
/// between two poll rounds, never from a signal handler.
struct PumpObserver {
  virtual ~PumpObserver() = default;
  virtual void OnEvent(const FileEvent& event, std::int64_t nowMillis) = 0;
  /// A line for the sysop from the machine (may quote the peer).
  virtual void OnNotice(const std::string& text) = 0;
  /// Once a round, after the events: `onLine` of the current file's
  /// bytes have left this machine for the line (the machine's offset less
  /// what is still queued here and in the line's output queue, at best an
  /// estimate while escapes are in flight).
  virtual void OnRound(std::int64_t nowMillis, std::uint64_t onLine) = 0;
};

struct PumpResult {
  PumpEnd End = PumpEnd::Finished;
  std::uint64_t BytesToLine = 0;
  std::uint64_t BytesFromLine = 0;
};

/// The monotonic clock in milliseconds, as the machines are given it.
std::int64_t NowMillis();

/// Runs `machine` from Start until it has ended and its last bytes have
/// been written (or the line is gone); every wait inside is bounded.
PumpResult RunPump(Line& line, MachineHandle machine,
                   const PumpOptions& options, PumpObserver& observer);

}  // namespace vizave
