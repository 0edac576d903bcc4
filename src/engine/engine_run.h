// engine_run.h - running the transfer engine and taking its outcome.
#pragma once

#include <cstdint>

#include "control/modem_settings.h"
#include "main/work_files.h"
#include "text/fixed_string.h"
#include "variants/variant.h"

/// Everything the engine run needs from the request.
struct EngineRequest {
  const Variant* Words;         ///< the deliverable's send and receive words
  ModemSettings Modem;          ///< Port, measured LineRate, LinkRate
  FixedString Direction;        ///< the transfer direction as read
  WorkFiles Files;              ///< the task's work files
  FixedString HomeDirectory;    ///< in front of the send list's name
  FixedString UploadDirectory;  ///< where received files go
  FixedString ActivityLog;      ///< OPUS's activity log path
};

/// Builds the engine's command tail, erases the old transfer log and
/// result file, runs ./vizave.com, and reports a transfer log it left.
/// Returns the run's status: 0 when a transfer log was processed, else
/// the start error or the engine's termination word.
std::uint16_t RunEngine(const EngineRequest& request);
