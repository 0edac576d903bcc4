// ymodem_send.h - the YMODEM batch sender as a state machine.
//
// The receiver's first request sets the session: 'C' CRC-16, 'G' CRC-16
// with the data of each file streamed (YMODEM-G), NAK 8-bit checksums.
// Each file goes as block 0 (name, size, time, mode), its ACK, the
// receiver's next request, data blocks of 1024 bytes (the last one of 128
// when what is left fits in 128, padded with CPMEOF), and EOT until the
// receiver ACKs it; after the list, an empty block 0 ends the batch (given
// up unanswered after a few short tries: every file is confirmed by then).
// Timers count from when our bytes have left Out. See docs/ymodem.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"
#include "protocol/ymodem_block.h"

namespace vizave {

/// A YMODEM batch sender; set up with InitYmodemSender.
struct YmodemSender {
  /// Where the sender is in the batch.
  enum class Phase : std::uint8_t {
    WaitHeaderRequest,  ///< for the request of the next block 0
    WaitHeaderAck,      ///< block 0 is out
    WaitDataRequest,    ///< block 0 was taken; for the request of the data
    WaitBlockAck,       ///< one data block is out (stop-and-wait)
    Streaming,          ///< YMODEM-G: Produce sends the data
    WaitEotAck,         ///< EOT is out
    WaitEndAck,         ///< the empty block 0 is out
    Done,               ///< the session is over: see Io.End
  };
  MachineIo Io;                  ///< what the pump reads
  FileSource* Source = nullptr;  ///< the batch, and where files are read
  Phase State = Phase::WaitHeaderRequest;  ///< where the session is
  bool SessionKnown = false;               ///< the first request has come
  YmodemCheck Check = YmodemCheck::Crc16;  ///< set by the first request
  bool StreamSession = false;              ///< the first request was 'G'
  OutgoingFile File;              ///< the file in hand, from Source->Next
  std::size_t Index = 0;          ///< its number in the list, from 0
  std::size_t Given = 0;          ///< files Source->Next gave so far
  bool Ahead = false;             ///< File was taken ahead, not yet offered
  bool ListDone = false;          ///< Source->Next said the list is done
  bool FileOpen = false;          ///< Index is open and not yet ended
  std::string Frame;              ///< the frame in flight, kept for resends
  std::uint8_t Number = 1;        ///< number of the next data block
  std::uint64_t Offset = 0;       ///< file bytes framed so far
  std::uint64_t Confirmed = 0;    ///< file bytes the receiver ACKed
  int Tries = 0;                  ///< times Frame went out
  std::int64_t TimerAt = kNever;  ///< when Tick acts next
  bool LastWasCan = false;        ///< the previous byte in was CAN
};

/// Sends at most this many copies of one frame before giving up.
constexpr int kYmodemSendTries = 10;
/// How long the sender waits for the answer to a frame.
constexpr std::int64_t kYmodemAnswerMillis = 10000;
/// How long the sender waits for the receiver's request.
constexpr std::int64_t kYmodemRequestMillis = 60000;
/// Every file confirmed, the closing block 0 goes out at most this many
/// times, each waiting this long for its ACK (and the receiver's request
/// for it is awaited this long): a receiver that never answers the end
/// (its ACK lost, the program already gone) must not hold the node.
constexpr int kYmodemEndTries = 3;
constexpr std::int64_t kYmodemEndMillis = 3000;

/// Sets `sender` up to send the files `source` gives.
void InitYmodemSender(YmodemSender& sender, FileSource* source);

/// Starts the session: waits for the receiver's first request.
void Start(YmodemSender& sender, std::int64_t nowMillis);

/// Takes bytes from the receiver.
void Input(YmodemSender& sender, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis);

/// Runs the timers: resends, or gives up after kYmodemSendTries.
void Tick(YmodemSender& sender, std::int64_t nowMillis);

/// YMODEM-G: appends whole data blocks while fewer than `room` bytes were
/// added (so at most room + 1028); does nothing in stop-and-wait.
void Produce(YmodemSender& sender, std::size_t room, std::int64_t nowMillis);

/// Our cancel: CAN bytes and backspaces in Out, the file CutShort.
void Cancel(YmodemSender& sender, std::int64_t nowMillis);

/// When Tick must next run, or kNever.
std::int64_t Deadline(const YmodemSender& sender);

static_assert(TransferMachine<YmodemSender>);

}  // namespace vizave
