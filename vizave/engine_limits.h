// engine_limits.h - the engine's fixed figures, each with the reason for its
// value.
//
// Everything the engine waits for or buffers is bounded by one of these.
// Tests never depend on them being small.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/transfer_log_layout.h"

namespace vizave {

/// A transfer that does not move on for this long ends: a caller who never
/// starts a receiver, types instead, or freezes must not hold the node. The
/// environment variable below can set it (tests use a few seconds), up to
/// kIdleLimitMaxSeconds.
constexpr int kIdleLimitSeconds = 60;
constexpr int kIdleLimitMaxSeconds = 3600;
constexpr const char* kIdleLimitVariable = "VIZAVE_IDLE_SECONDS";

/// How often the pump wakes without traffic to check the carrier, the
/// idle limit and the stop request.
constexpr int kPollMillis = 200;

/// After the transfer has been stopped, how long our cancel may take to
/// leave the line.
constexpr int kStopGraceMillis = 2000;

/// At the end, how long the engine waits for the line's output queue to
/// drain before it gives the line back.
constexpr int kDrainMillis = 5000;

/// Block sizes written to the transfer log, one per protocol.
constexpr unsigned kZmodemBlockBytes = 8192;
constexpr unsigned kYmodemBlockBytes = 1024;

/// An upload name is cut to this many bytes, which leaves room under the
/// usual 255-byte name limit for a uniqueness suffix such as ".999".
constexpr std::size_t kUploadNameMaxBytes = 200;

/// The longest path the driver reads back from the transfer log whole: a
/// stored upload's full path is kept within it, suffix included, so the
/// name OPUS is told is the name on disk.
constexpr std::size_t kLoggedPathMaxBytes = kLongestLoggedName;

/// Suffixes .1 to this number (~1 to it under a DOS drive) are tried in
/// turn; past them a name takes a random part (staging.h), so that taken
/// names never leave an upload without one.
constexpr int kUniqueSuffixLimit = 999;
/// Random forms drawn before the store gives up: with nine digits (or six
/// DOS characters) each, a free one is found long before.
constexpr int kRandomNameTries = 1000;

/// Free room kept on the upload directory's file system: a file whose
/// announced size would cut into it is declined at its header, one that
/// reaches it while it comes is stopped. The environment variable below
/// sets another figure in KiB (0 to kReserveMaxKib; 0 keeps none).
constexpr std::uint64_t kReserveKib = std::uint64_t{16} * 1024;
constexpr std::uint64_t kReserveMaxKib = std::uint64_t{1} << 32;
constexpr const char* kReserveVariable = "VIZAVE_RESERVE_KB";

/// Files one receive session takes at most: later ones are declined, so a
/// stream of empty files cannot fill the directory's inodes. The
/// environment variable below sets another bound (1 to kMaxFilesMax).
constexpr std::size_t kMaxFiles = 1000;
constexpr std::size_t kMaxFilesMax = 10000000;
constexpr const char* kMaxFilesVariable = "VIZAVE_MAX_FILES";

/// Incomplete files whose name and reason a session result keeps; the
/// rest are counted only, so memory stays flat in the batch's length.
constexpr std::size_t kKeptIncomplete = 16;
/// Messages a session result keeps; the rest are counted.
constexpr std::size_t kKeptErrors = 16;

}  // namespace vizave
