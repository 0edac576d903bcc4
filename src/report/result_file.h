// result_file.h - the result file and activity lines from the transfer log.
#pragma once

#include "main/work_files.h"
#include "text/fixed_string.h"

/// Creates the result file and, for each record of the transfer log,
/// writes its result line (completed files only) and its activity line.
void ProcessTransferLog(const WorkFiles& files, const FixedString& direction,
                        const FixedString& logPath);
