// lrzsz_progress.h - follows sz/rz's verbose messages to learn each file's
// fate.
//
// lrzsz's exit code covers a whole batch; its -vv messages on stderr name
// each file as it starts and say when it is complete. The tracker is pure:
// it is fed the text with the time it arrived and keeps one entry per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vizave {

enum class FileState {
  Started,  ///< announced, not (yet) complete
  Done,     ///< lrzsz reported it complete
  Skipped,  ///< the other side or lrzsz skipped it
  Failed,   ///< lrzsz could not open it
};

struct FileProgress {
  std::string Name;  ///< as lrzsz printed it, up to the first CR or LF
  FileState State = FileState::Started;
  std::int64_t StartNanos = 0;
  std::int64_t EndNanos = 0;
  std::uint64_t DoneBytes = 0;   ///< the byte count of the completion line
  std::uint64_t SeenBytes = 0;   ///< "n" of the latest "n/total" progress line
  std::uint64_t TotalBytes = 0;  ///< "total" of it; 0 before the first one
  /// Where in lrzsz's stderr the name began, and the message that
  /// completed the file: a name can hold line ends, and what follows one
  /// inside the name is not a message of lrzsz (receive.cc decides).
  std::uint64_t NameAt = 0;
  std::uint64_t DoneAt = 0;
  /// The caller's refusals counted when the file began and when it ended.
  unsigned RefusalsBefore = 0;
  unsigned RefusalsAfter = 0;
};

struct ProgressTracker {
  bool Receiving = false;        ///< rz's messages, else sz's
  std::string Segment;           ///< text since the last CR or LF
  std::uint64_t Fed = 0;         ///< bytes of stderr fed so far
  std::uint64_t SegmentAt = 0;   ///< where Segment began
  bool SessionComplete = false;  ///< sz said "Transfer complete"
  /// The caller's refusals read from the line so far (caller_watch.h),
  /// kept up to date by the relay before it feeds stderr: sz reports a
  /// refusal only after the relay has passed it on.
  unsigned CallerRefusals = 0;
  std::vector<FileProgress> Files;
  /// When sz last reported that it got further: a file started, or a
  /// progress line with a higher byte count than the one before it. A
  /// resent block does not move it on.
  std::int64_t LastAdvanceNanos = 0;
  std::uint64_t SentSoFar = 0;  ///< the count of the last progress line
};

/// Feeds a chunk of lrzsz's stderr that arrived at `now` (monotonic ns).
void FeedProgress(ProgressTracker& tracker, const char* data, std::size_t size,
                  std::int64_t now);

/// Handles a last message that had no line end.
void EndProgress(ProgressTracker& tracker, std::int64_t now);

}  // namespace vizave
