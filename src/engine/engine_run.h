// engine_run.h - running the transfer engine and taking its outcome.
//
// One call does the whole run: the command tail, the old transfer log and
// result file erased, ./vizave.com started and waited for, and the reports
// made from the transfer log it left. The status it returns is what the
// main sequence turns into the exit code.
#pragma once

#include <cstdint>

#include "text/direction.h"
#include "dos/drive_map.h"
#include "text/fixed_string.h"

/// Everything the engine run needs, as plain values; the main sequence
/// builds it from the control file, the work file names and the
/// deliverable's words.
struct EngineRequest {
  std::uint16_t Port;           ///< the serial port number
  std::uint32_t LineRate;       ///< the measured line rate
  std::uint16_t LinkRate;       ///< the caller's link rate
  Direction Way;                ///< which way the files go
  const char* SendWord;         ///< tail piece in front of the send list
  const char* ReceiveWord;      ///< tail piece in front of the upload dir
  FixedString Result;           ///< the result file, written for OPUS
  FixedString SendList;         ///< the send list, written for the engine
  FixedString TransferLog;      ///< the engine's report, read
  FixedString HomeDirectory;    ///< in front of the send list's name
  FixedString UploadDirectory;  ///< where received files go
  FixedString ActivityLog;      ///< OPUS's activity log path
  DriveMap Drives;              ///< the DOS drives, for the names OPUS reads
};

/// The program started, from the current directory, as it is named.
inline constexpr char kEnginePath[] = "./vizave.com";

/// The engine's name, its first argument.
inline constexpr char kEngineName[] = "vizave.com";

/// The environment variable that tells the engine the driver's process
/// id: the engine stops at once when its parent is not that process (the
/// driver ended before the engine could ask to be told of its end).
inline constexpr char kEngineParentIdVariable[] = "VIZAVE_PARENT_PID";

/// Bytes of the memory block held for the length of the engine run. Its
/// contents are never used, and the engine's own memory is not bounded
/// here: taking the block is where a lack of memory shows, before the
/// engine starts.
inline constexpr unsigned kEngineBlockSize = 14464;

/// Builds the engine's command tail, erases the old transfer log and
/// result file, runs ./vizave.com, and reports a transfer log it left.
/// Returns the run's status: 0 when a transfer log was processed, else
/// the start error or the engine's termination word (spawn.h). An engine
/// that cannot be started is told on standard error in one line, "cannot
/// start ./vizave.com: file not found" (or path not found, too many open
/// files, access denied, not enough memory, environment too big, not a
/// program, start failed); standard output stays OPUS's.
///
/// Stops the program (exit code 1) before the engine starts, after the
/// old files are erased: "Engine : command tail too long" when the tail
/// would pass kFixedCapacity characters (a cut tail names another file),
/// the activity log's open failure ("Open : file not found (<log>)") when
/// it cannot be opened for appending, so that nothing is transferred that
/// cannot be logged, and "Storage, Fatal error : Heap overflow" when the
/// block cannot be taken. File errors go the text layer's way.
std::uint16_t RunEngine(const EngineRequest& request);
