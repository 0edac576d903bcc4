// task.h - the command line, the task number and the work files.
//
// The arguments are the command line's words joined with blanks and split
// again at runs of separators (every byte from 0x01 to 0x20, and the
// comma), with no quoting: "-T2,X" holds two arguments.
#pragma once

#include <cstdint>

#include "dos/drive_map.h"
#include "text/fixed_string.h"
#include "variants/variant.h"

/// The names of a task's four work files, relative to the current
/// directory.
struct WorkFiles {
  FixedString Control;      ///< OPUS's request, read
  FixedString Result;       ///< what was transferred, written for OPUS
  FixedString SendList;     ///< the files to send, written for the engine
  FixedString TransferLog;  ///< the engine's report, read
};

/// The program's command line as the system handed it over.
struct CommandLine {
  int Count;           ///< argc
  char* const* Words;  ///< argv; Words[0] is the program
};

/// Number of arguments after the program name.
int ArgumentCount(const CommandLine& line);

/// Argument `index` (1 is the first after the program name), upper- and
/// lower-case kept, cut to kFixedCapacity; empty for 0 or past the last.
FixedString Argument(const CommandLine& line, int index);

/// The value of the first -T option (any case) whose value is not 0; 0
/// without one. The value is read from the whole argument, never from one
/// cut to kFixedCapacity. A value above 255 is a failure ("Task : ..."), so
/// that a task never reaches another task's files.
std::uint8_t GetTaskNumber(const CommandLine& line);

/// The four work file names of `task`: the prefix, the task number in
/// decimal with at least two digits, and the extension.
WorkFiles MakeWorkFileNames(const Variant& variant, std::uint8_t task);

/// The work files as an OPUS in a DOS emulator sees them: when some drive
/// is mapped, each name is found case-blind in the current directory, the
/// exact name first ("EZAPTA01.CTL" for "EZapta01.ctl", as the emulator
/// stores a DOS program's file), and keeps the name written in `files`
/// when none exists. With no drive mapped the names are `files` as they
/// are.
WorkFiles FindWorkFiles(const WorkFiles& files, const DriveMap& drives);

/// "/" + the current directory + "/": "/home/opus/", or "//" at the root.
FixedString GetHomeDirectory();
