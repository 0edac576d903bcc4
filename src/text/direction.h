// direction.h - which way a task's files go.
//
// The control file's first transfer entry decides it, once, where the
// entries are read (control/send_list.cc); every later step takes this
// value and never looks at the keyword's text again.
#pragma once

/// The way of a task: files sent to the caller, files got from the caller,
/// or neither (the control file had no transfer entry).
enum class Direction { Send, Get, Neither };
