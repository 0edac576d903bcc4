// limits.h - the fixed capacities of the program's texts, in one place.
//
// Every text the program handles has a bound known at build time; these
// constants name them, each with the reason for its size.
#pragma once

#include <cstddef>

/// Characters in a FixedString: room for any path, keyword or item the
/// control file and the transfer log hold, and for the engine's command tail.
inline constexpr int kFixedCapacity = 180;

/// Characters of a failure message at most (word, reason and file name).
inline constexpr int kMessageCapacity = 101;

/// Bytes of one activity-log line at most: the fixed head and tail pieces
/// plus a whole FixedString file name.
inline constexpr int kActivityLineCapacity = 256;

/// Bytes the text layer reads ahead from a file in one system read.
inline constexpr std::size_t kReadBufferSize = 4096;

static_assert(kMessageCapacity < kFixedCapacity);
static_assert(kActivityLineCapacity > kFixedCapacity + 64);
