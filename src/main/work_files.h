// work_files.h - the four files of one task.
#pragma once

#include "text/fixed_string.h"

/// The names of a task's work files, relative to the current directory.
struct WorkFiles {
  FixedString Control;      ///< OPUS's request, read
  FixedString Result;       ///< what was transferred, written for OPUS
  FixedString SendList;     ///< the files to send, written for the engine
  FixedString TransferLog;  ///< the engine's report, read
};
