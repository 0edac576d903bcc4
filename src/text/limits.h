// limits.h - the fixed capacities of the program's texts, in one place.
//
// Every text the program handles has a bound known at build time; these
// constants name them, each with the reason for its size.
#pragma once

#include <cstddef>

/// Characters in a FixedString: room for any path, keyword or item the
/// control file and the transfer log hold, and for the engine's command tail.
inline constexpr int FixedCapacity = 180;

/// Characters of a failure message at most (word, reason and file name).
inline constexpr int MessageCapacity = 101;

/// Bytes of one activity-log line at most: the fixed head and tail pieces
/// plus a whole FixedString file name.
inline constexpr int ActivityLineCapacity = 256;

/// Bytes the text layer reads ahead from a file in one system read.
inline constexpr std::size_t ReadBufferSize = 4096;

static_assert(MessageCapacity < FixedCapacity);
static_assert(ActivityLineCapacity > FixedCapacity + 64);
