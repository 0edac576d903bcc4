// engine_run.h - running the transfer engine and taking its outcome.
//
// One call does the whole run: the command tail, the old transfer log and
// result file erased, ./vizave.com started and waited for, and the reports
// made from the transfer log it left. The status it returns is what the
// main sequence turns into the exit code.
#pragma once

#include <cstdint>

#include "control/modem_settings.h"
#include "drives/drive_map.h"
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
  DriveMap Drives;              ///< the DOS drives, for the names OPUS reads
};

/// The program started, from the current directory, as it is named.
inline constexpr char EnginePath[] = "./vizave.com";

/// The engine's name, its first argument.
inline constexpr char EngineName[] = "vizave.com";

/// Bytes of the memory block held for the length of the engine run. Its
/// contents are never used, and the engine's own memory is not bounded
/// here: taking the block is where a lack of memory shows, before the
/// engine starts.
inline constexpr unsigned EngineBlockSize = 14464;

/// Builds the engine's command tail, erases the old transfer log and
/// result file, runs ./vizave.com, and reports a transfer log it left.
/// Returns the run's status: 0 when a transfer log was processed, else
/// the start error or the engine's termination word (spawn.h).
///
/// Stops the program (exit code 1) before the engine starts, after the
/// old files are erased: "Engine : command tail too long" when the tail
/// would pass FixedCapacity characters (a cut tail names another file),
/// and "Storage, Fatal error : Heap overflow" when the block cannot be
/// taken. File errors go the text layer's way.
std::uint16_t RunEngine(const EngineRequest& request);
