// directory.h - the names a directory holds.
//
// One thin operation over the system's directory reading: it hands every
// name to a visitor and decides nothing itself. Which name a case-blind
// lookup takes is the drive mapping's business.
#pragma once

#include "platform/files.h"

/// Called once for every entry of a directory, "." and ".." left out, in
/// the order the system gives them; `context` is ListDirectory's.
using DirectoryVisitor = void (*)(const char* name, void* context);

/// Hands each name in the directory `path` to `visit`. False, with the
/// reason in `error`, when the directory cannot be opened or read.
bool ListDirectory(const char* path, DirectoryVisitor visit, void* context,
                   SystemError& error);
