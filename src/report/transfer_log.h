// transfer_log.h - the engine's transfer log, read record by record.
#pragma once

#include <cstdint>

#include "text/fixed_string.h"
#include "text/text_file.h"

/// One line of the transfer log.
struct TransferRecord {
  char Status;  ///< upper-cased status letter
  std::uint32_t Size;
  std::uint32_t Rate;
  std::uint16_t Cps;
  std::uint16_t Errors;
  FixedString FileName;
  FixedString LastItem;
};

/// Reads the next record into `record`; false when there is none left.
bool ReadTransferRecord(TextFile& log, TransferRecord& record);
