// engine_limits.h - the engine's fixed figures, each with the reason for its
// value.
//
// Everything the engine waits for or buffers is bounded by one of these.
// Tests never depend on them being small.
#pragma once

#include <cstddef>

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

/// Suffixes .1 to this number are tried before an upload is given up.
constexpr int kUniqueSuffixLimit = 999;

}  // namespace vizave
