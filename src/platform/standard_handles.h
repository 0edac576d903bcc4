// standard_handles.h - the standard input, output and error a program was
// started with closed.
//
// Both programs call it first thing: a program started with one of the
// three closed would otherwise open its first file on that number, and
// whatever it wrote on the closed handle (a failure message, a break
// report, the engine's closing line) would land in that file.
#pragma once

/// Opens /dev/null on each of the standard input, output and error that
/// the program was started with closed, before any other file is opened.
/// When /dev/null cannot be opened the process ends with exit code 1.
void OpenClosedStandardHandles();
