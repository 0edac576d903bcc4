// zmodem_receive.h - the ZMODEM receiver (rz's part) as a state machine.
//
// It offers ZRINIT (full duplex, overlapped I/O, CRC-32, no buffer limit),
// takes each ZFILE the sender offers through the sink (ZSKIP when the sink
// declines, ZRPOS(0) otherwise: never a crash-recovery resume), writes the
// data in order, each byte once, asks again from its own length (ZRPOS)
// after any error, and ends a file on the ZEOF at that length. The sender's
// ZNAK (our last header arrived garbled) gets that header again. It never
// runs a ZCOMMAND (ZCOMPL with a failure status, and a Notice) and never
// uses a ZSINIT's Attn string. See transfer_machine.h for the operations and
// docs/zmodem.md for the timeouts and bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/transfer_machine.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"

namespace vizave {

/// The longest data subpacket the receiver takes.
constexpr std::size_t kZMaxData = 16384;

/// The longest ZFILE, ZSINIT or ZCOMMAND subpacket the receiver takes.
constexpr std::size_t kZMaxInfo = 1024;

/// The receiver's state.
struct ZmodemReceiver {
  enum class Phase : std::uint8_t {
    WaitFile,  ///< ZRINIT out, waiting for ZFILE (or ZFIN)
    Data,      ///< a file open, its data coming
    Aborting,  ///< ZFERR out, waiting for the sender to end
    Fin,       ///< our ZFIN out, waiting briefly for "OO"
    Done,
  };
  MachineIo Io;                   ///< what the pump reads
  Phase State = Phase::WaitFile;  ///< where the session is
  FileSink* Sink = nullptr;       ///< where files go
  ZmodemReader Reader;            ///< reads the sender's frames
  ZmodemEncoder Encoder;          ///< escaping of what we send
  /// The frame type whose subpackets are being read; 0xFF: none.
  std::uint8_t Reading = 0xFF;
  std::uint8_t SinitFlags = 0;  ///< ZF0 of the header being read

  std::size_t FileCount = 0;  ///< files offered so far
  bool FileOpen = false;      ///< Begin taken, End not yet called
  std::string Name;           ///< the open file's name
  std::uint64_t Stored = 0;   ///< bytes of it written to the sink
  int Errors = 0;             ///< errors since the last good data
  int Tries = 0;              ///< sends of the current request
  int Os = 0;                 ///< 'O' bytes seen after our ZFIN
  /// The last header we sent, sent again at once for the sender's ZNAK.
  ZmodemHeader LastSent = ZHeaderAt(kZRInit, 0);
  std::int64_t TimerAt = kNever;  ///< when Tick acts next
};

/// Sets up a receiver that stores what arrives through `sink`.
void InitZmodemReceiver(ZmodemReceiver& receiver, FileSink* sink);

/// Sends the first ZRINIT.
void Start(ZmodemReceiver& receiver, std::int64_t nowMillis);
/// Bytes from the sender.
void Input(ZmodemReceiver& receiver, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis);
/// Timers: resends and giving up.
void Tick(ZmodemReceiver& receiver, std::int64_t nowMillis);
/// Nothing is streamed by a receiver: a no-op.
void Produce(ZmodemReceiver& receiver, std::size_t room,
             std::int64_t nowMillis);
/// Our cancel: the CAN sequence, the file in flight CutShort.
void Cancel(ZmodemReceiver& receiver, std::int64_t nowMillis);
/// When Tick is next due, or kNever.
std::int64_t Deadline(const ZmodemReceiver& receiver);

static_assert(TransferMachine<ZmodemReceiver>);

}  // namespace vizave
