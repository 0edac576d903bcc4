// ymodem_header.h - the contents of YMODEM's block 0: a file's name, size,
// modification time and mode.
//
// Block 0 holds the name, a NUL, then the size in decimal, a space, the
// modification time in octal seconds since 1970 (UTC), a space and the Unix
// mode in octal; the rest of the block is NUL. Every field after the name
// is optional on receipt; a block 0 whose name is empty ends the batch.
// We send 128 bytes when the fields fit (with a NUL after them), else 1024.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/transfer_machine.h"

namespace vizave {

/// Why a file cannot be announced in block 0.
enum class HeaderProblem {
  None,         ///< it can
  EmptyName,    ///< an empty name would end the batch instead
  NulInName,    ///< the name would stop at its NUL
  NameTooLong,  ///< name and fields do not fit in 1024 bytes
};

/// Builds the data of `file`'s block 0 into `data` (128 or 1024 bytes,
/// NUL padded). On a problem `data` is left empty.
HeaderProblem EncodeYmodemHeader(const OutgoingFile& file, std::string& data);

/// What a received block 0 says.
struct ReceivedHeader {
  /// True for the empty name that ends the batch; File is then empty.
  bool EndOfBatch = false;
  IncomingFile File;  ///< the name as sent, up to its NUL, and the fields
};

/// Reads the `size` data bytes of a block 0. Never fails: a field that is
/// missing, malformed or too large for its type is "not given"
/// (kUnknownSize, 0); a name with no NUL runs to the block's end.
ReceivedHeader ParseYmodemHeader(const std::uint8_t* data, std::size_t size);

}  // namespace vizave
