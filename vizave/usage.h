// usage.h - vizave.com's answers to a person: --help and --version.
//
// The driver never gives the engine either word alone, so the two command
// lines are answered before the arguments are parsed, touching no file.
#pragma once

namespace vizave {

/// When argv holds exactly "--help" or "--version" after the program name,
/// prints the usage or "vizave.com <version>" on stdout, sets exitCode (0,
/// or 1 when stdout refused the text) and returns true; else false.
bool AnswerPerson(int argc, const char* const argv[], int& exitCode);

}  // namespace vizave
