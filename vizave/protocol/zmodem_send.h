// zmodem_send.h - the ZMODEM sender (sz's part) as a state machine.
//
// It opens with "rz\r" and ZRQINIT, offers each file of its list with ZFILE,
// streams the data the receiver asks for (ZRPOS) and ends the batch with
// ZFIN and "OO". How it streams follows the receiver's ZRINIT: windowed
// (ZCRCW every buffer's worth) when the receiver gives a buffer size, full
// streaming with a ZCRCQ every kZStreamAckEvery bytes when it is full duplex,
// a ZCRCW per subpacket otherwise. Data is only made in Produce, a bounded
// amount per call. See transfer_machine.h for the operations and docs/
// zmodem.md for the timeouts and bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"

namespace vizave {

/// Streaming: a ZCRCQ (and so a ZACK back) at least this often.
constexpr std::uint64_t kZStreamAckEvery = 65536;

/// Streaming: at most this much sent beyond the last acknowledgement.
constexpr std::uint64_t kZStreamWindow = 4 * kZStreamAckEvery;

/// The sender's state.
struct ZmodemSender {
  enum class Phase : std::uint8_t {
    Init,     ///< ZRQINIT out, waiting for ZRINIT
    Offered,  ///< ZFILE out, waiting for ZRPOS or ZSKIP
    Sending,  ///< data frames going out
    WaitAck,  ///< a ZCRCW out, waiting for its ZACK
    Eof,      ///< ZEOF out, waiting for ZRINIT
    Fin,      ///< ZFIN out, waiting for the receiver's ZFIN
    Done,
  };
  MachineIo Io;                  ///< what the pump reads
  Phase State = Phase::Init;     ///< where the session is
  FileSource* Source = nullptr;  ///< the list, and where files are read
  std::size_t MaxBlock = 8192;   ///< the largest subpacket
  ZmodemReader Reader;           ///< reads the receiver's headers
  ZmodemEncoder Encoder;         ///< escaping of what we send

  // What the receiver offered in ZRINIT.
  bool Crc32 = false;                ///< CRC-32 frames (CANFC32)
  bool FullDuplex = false;           ///< the receiver has CANFDX
  std::uint32_t ReceiverBuffer = 0;  ///< 0: none given

  // The list as the source gives it: the file in hand, and the files and
  // bytes given before it.
  OutgoingFile File;              ///< from Source->Next
  std::size_t Given = 0;          ///< files Source->Next gave so far
  std::uint64_t BytesBefore = 0;  ///< the bytes of the files before it

  // The file in flight.
  std::size_t Index = 0;         ///< its number in the list, from 0
  bool FileOpen = false;         ///< Offered and not yet Ended
  std::uint64_t Position = 0;    ///< next byte to send
  std::uint64_t Acked = 0;       ///< the receiver has this much
  std::uint64_t FrameStart = 0;  ///< where the current ZDATA began
  std::uint64_t NextQuery = 0;   ///< streaming: the next ZCRCQ from here
  bool FrameOpen = false;        ///< a ZDATA frame is not yet ended
  bool Resync =
      false;  ///< the next subpacket, the first after a ZRPOS, ends ZCRCW
  std::size_t Block = 0;         ///< current subpacket size
  std::uint64_t CleanBytes = 0;  ///< acknowledged since the last error
  /// The most the receiver ever said it has of the file (ZACK or ZRPOS):
  /// only data past it is new.
  std::uint64_t AckedMost = 0;
  int Repositions = 0;   ///< ZRPOS since AckedMost last grew, at any offset
  int Tries = 0;         ///< sends of the current request
  bool Aborted = false;  ///< the receiver aborted the batch

  std::int64_t TimerAt = kNever;     ///< when Tick acts next
  std::vector<std::uint8_t> Buffer;  ///< one block read from the source

  // The receiver's ZCRC request: worked a slice per Tick, never inside
  // Input, and at most once per file.
  std::uint64_t CrcBytes = 0;  ///< the CRC covers this many bytes
  std::uint64_t CrcAt = 0;     ///< read so far
  std::uint32_t CrcValue = 0;  ///< the register, then the answer
  bool CrcAsked = false;       ///< this file's CRC was asked for
  bool CrcWorking = false;     ///< slices still to go
};

/// Sets up a sender for the files `source` gives; `maxBlock` is the
/// largest data subpacket (at most 8192 is what receivers take).
void InitZmodemSender(ZmodemSender& sender, FileSource* source,
                      std::size_t maxBlock = 8192);

/// Sends "rz\r" and ZRQINIT.
void Start(ZmodemSender& sender, std::int64_t nowMillis);
/// Bytes from the receiver.
void Input(ZmodemSender& sender, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis);
/// Timers: resends and giving up.
void Tick(ZmodemSender& sender, std::int64_t nowMillis);
/// Streams file data, about `room` bytes of output at most.
void Produce(ZmodemSender& sender, std::size_t room, std::int64_t nowMillis);
/// Our cancel: the CAN sequence, the file in flight CutShort.
void Cancel(ZmodemSender& sender, std::int64_t nowMillis);
/// When Tick is next due, or kNever.
std::int64_t Deadline(const ZmodemSender& sender);

static_assert(TransferMachine<ZmodemSender>);

}  // namespace vizave
