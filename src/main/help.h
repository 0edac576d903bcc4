// help.h - what a person typing the program's name by hand may ask for.
//
// OPUS never starts the driver with "--help" or "--version" alone, so those
// two command lines are answered here, before the run touches the screen
// or any file. Every other command line is OPUS's and goes to the run.
#pragma once

#include "main/task.h"
#include "variants/variant.h"

enum class PersonsRequest { None, Help, Version };

/// Help or Version when the only word after the program name is exactly
/// "--help" or "--version"; None for any other command line.
PersonsRequest ReadPersonsRequest(const CommandLine& line);

/// Prints the short usage or "<program> <version>" on standard output.
/// Returns the exit code: 0, or 1 when standard output refused the text.
int AnswerPersonsRequest(const Variant& variant, PersonsRequest request);
