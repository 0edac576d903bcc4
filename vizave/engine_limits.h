// engine_limits.h - the engine's fixed figures, each with the reason for its
// value.
//
// Everything the engine waits for or buffers is bounded by one of these.
// Tests never depend on them being small.
#pragma once

#include <cstddef>

namespace vizave {

/// No byte in either direction for this long ends the transfer: lrzsz's own
/// YMODEM timeouts can fail to fire, so the relay keeps its own watchdog.
constexpr int kIdleLimitSeconds = 60;

/// How often the relay wakes without traffic to check the carrier, the
/// watchdog and the stop request.
constexpr int kPollMillis = 200;

/// Bytes buffered in each direction between the line and lrzsz. A ZMODEM
/// subpacket of 8 KiB plus its escapes fits several times over.
constexpr std::size_t kRelayBufferBytes = std::size_t{64} * 1024;

/// After lrzsz has been told to stop (SIGTERM), how long it may take to
/// exit before it is killed outright.
constexpr int kStopGraceMillis = 2000;

/// After lrzsz has exited, how long the relay still waits for its pipes
/// to close and for the line's output queue to drain.
constexpr int kDrainMillis = 5000;

/// Block sizes written to the transfer log, one per protocol.
constexpr unsigned kZmodemBlockBytes = 8192;
constexpr unsigned kYmodemBlockBytes = 1024;

/// An upload name is cut to this many bytes, which leaves room under the
/// usual 255-byte name limit for a uniqueness suffix such as ".999".
constexpr std::size_t kUploadNameMaxBytes = 200;

/// The longest path the driver reads back from the transfer log whole (its
/// 180-character strings, less one: a full string may have been cut): a
/// stored upload's full path is kept within it, suffix included, so the
/// name OPUS is told is the name on disk.
constexpr std::size_t kLoggedPathMaxBytes = 179;

/// Suffixes .1 to this number are tried before an upload is given up.
constexpr int kUniqueSuffixLimit = 999;

}  // namespace vizave
