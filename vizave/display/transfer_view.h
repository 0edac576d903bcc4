// transfer_view.h - what the display knows of a batch: one record per
// file, fed by the protocol machine's events.
//
// Pure: the pump hands every FileEvent to ApplyEvent, the bytes it has
// actually put on the line to NoteStreamed, and the way the session ended
// to EndView, each with the time; display_lines.h turns the view into
// text. A send knows how many files its list holds from the start and
// learns each as the session reaches it (a list given whole, as tests do,
// gives never started files their line too); a receive learns each file
// when it is offered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "display/rate_window.h"
#include "protocol/transfer_machine.h"

namespace vizave::display {

/// Why the session ended, as the pump saw it.
enum class StopReason {
  None,            ///< the batch ended as the protocol says
  LineDropped,     ///< reading or writing the line failed, or end of file
  CarrierLost,     ///< carrier detect went low
  Idle,            ///< no sign of life from the caller for too long
  PeerCancelled,   ///< the caller sent its cancel
  WeCancelled,     ///< we cancelled: a signal, or the engine was stopped
  ProtocolFailed,  ///< the protocol gave up (timeouts, retries, an error)
};

/// Where a file stands.
enum class FileStage {
  Listed,   ///< on the send list, nothing happened to it yet
  Offered,  ///< its header went out or came in
  Moving,   ///< its data is under way
  Ended,    ///< over: see FileView::End
};

/// A name longer than this is kept cut (no screen shows more of it).
constexpr std::size_t kKeptNameBytes = 1024;

/// No file is in flight.
constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

/// One file of the batch.
struct FileView {
  std::string Name;                     ///< raw: shown through ShownName only
  std::uint64_t Size = kUnknownSize;    ///< as announced
  FileStage Stage = FileStage::Listed;  ///< where it stands
  FileEnd End = FileEnd::Failed;        ///< once Ended
  std::uint64_t FirstByte = 0;          ///< where its data began (resume)
  std::uint64_t Confirmed = 0;          ///< acknowledged (sending), stored
                                        ///< (receiving)
  std::uint64_t Streamed = 0;           ///< what has left on the line (sending)
  std::int64_t StartMillis = 0;         ///< when it was offered or started
  std::int64_t EndMillis = 0;           ///< when it ended
  std::string Why;  ///< a listed file that could not be sent at all: why
};

/// What the files whose lines are out and that were forgotten add to the
/// summary.
struct Tally {
  std::size_t Complete = 0, Refused = 0, Failed = 0, Incomplete = 0,
              NotSent = 0, NotFound = 0;
  std::uint64_t Moved = 0;
};

/// The whole batch. Files whose last line is out are forgotten (only
/// counted), so the view stays small however long the batch.
struct TransferView {
  bool Receiving = false;  ///< a receive: no list, no size of the batch
  /// A send: the files of the list, counted before the session; files
  /// are added as the session reaches them, so this may pass FileTotal.
  std::size_t Listed = 0;
  std::size_t Base = 0;           ///< files forgotten before Files[0]
  std::deque<FileView> Files;     ///< by number - 1 - Base
  Tally Forgotten;                ///< of the files before Base
  std::size_t Current = kNoFile;  ///< the file in flight, if any
  std::size_t Reached = 0;        ///< files past this one were never touched
  RateWindow Rate;                ///< of the current file
  bool Began = false;             ///< some file was offered
  std::int64_t BeganMillis = 0;   ///< when the first was
  bool Ended = false;             ///< EndView was called
  std::int64_t EndMillis = 0;     ///< when it was
  StopReason Reason = StopReason::None;  ///< why, as the pump said
  /// The idle limit the session runs with (0: not shown), and when the
  /// transfer last moved as the view sees it (an event, or bytes of the
  /// current file shown further): a stall is shown against the limit.
  std::int64_t IdleLimitMillis = 0;
  std::int64_t MovedMillis = 0;
};

/// The files known so far, the forgotten ones too.
inline std::size_t FileTotal(const TransferView& view) {
  return view.Base + view.Files.size();
}

/// The files of a send's list (those not yet reached too): the N of
/// "file k of N".
inline std::size_t ListedTotal(const TransferView& view) {
  return view.Listed > FileTotal(view) ? view.Listed : FileTotal(view);
}

/// File `index` (from 0) when the view still holds it, else null.
const FileView* FileAt(const TransferView& view, std::size_t index);

/// Counts `file` into `tally`.
void CountFile(Tally& tally, const FileView& file);

/// Forgets the files before `index` (only counted from then on).
void ForgetBefore(TransferView& view, std::size_t index);

/// A stall shown as waiting for the caller: after this long without a move.
constexpr std::int64_t kStallShownMillis = 5000;

/// A send of the files named in `names`, in the machine's order (a
/// FileEvent's Index is a position in it).
TransferView SendView(const std::vector<std::string>& names);

/// A send of a list of `listed` files, none of them known yet: each is
/// added (AddListed, AddUnsendable) as the session reaches it, in the
/// order of the list, so that only the files whose lines are not yet out
/// are held however long the list.
TransferView ListedSendView(std::size_t listed);

/// The next file of the list, to be sent: a FileEvent's Index is its
/// position, from 0.
void AddListed(TransferView& view, const std::string& name);

/// The next file of the list, which cannot be sent at all ("not found"):
/// it counts in the batch and shows its reason.
void AddUnsendable(TransferView& view, const std::string& name,
                   const std::string& why);

/// A receive: files are added as they are offered.
TransferView ReceiveView();

/// Takes one event of the machine, at `nowMillis`. Events for a file the
/// view does not know, and every event after EndView, are ignored.
void ApplyEvent(TransferView& view, const FileEvent& event,
                std::int64_t nowMillis);

/// Sending: `bytes` of the current file (an offset in it, as FileOffset)
/// have really left on the line: handed to the line less what its output
/// queue still holds. Ignored while receiving or with no file moving.
void NoteStreamed(TransferView& view, std::uint64_t bytes,
                  std::int64_t nowMillis);

/// The session is over for `reason`: every file still in flight ends cut
/// short. Only the first call counts.
void EndView(TransferView& view, StopReason reason, std::int64_t nowMillis);

/// How far a file has got, as shown: the bytes confirmed or, while it
/// moves, those on the line, whichever is more, never past its size; once
/// it has ended, what the machine said it ended at.
std::uint64_t ShownBytes(const FileView& file);

/// The bytes a file moved in this session (past its first byte).
std::uint64_t MovedBytes(const FileView& file);

/// The current file's rate over the last few seconds, 0 when none moves.
std::uint64_t CurrentCps(const TransferView& view, std::int64_t nowMillis);

/// An ended file's rate over its whole time (at least 1 ms).
std::uint64_t WholeCps(const FileView& file);

}  // namespace vizave::display
