// direction.h - which way a task's files go.
//
// The driver decides it once, from the control file's first transfer
// entry (control/send_list.cc), and hands it to the engine in its
// transfer word (engine_command.h); every later step of either program
// takes this value and never looks at the word's text again.
#pragma once

/// The way of a task: files sent to the caller, files got from the caller
/// (the engine receives them), or neither (the control file had no
/// transfer entry; the engine is never started for that).
enum class Direction { Send, Get, Neither };
