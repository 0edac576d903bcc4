// usage.h - vizave.com's answers to a person: --help and --version.
//
// The driver never gives the engine either word alone, so the two command
// lines are answered before the arguments are parsed, touching no file.
#ifndef VIZAVE_USAGE_H_
#define VIZAVE_USAGE_H_

namespace vizave {

/// When argv holds exactly "--help" or "--version" after the program name,
/// prints the usage or "vizave.com <version>" on stdout, sets *exit_code (0,
/// or 1 when stdout refused the text) and returns true; else false.
bool AnswerPerson(int argc, const char* const argv[], int* exit_code);

}  // namespace vizave

#endif  // VIZAVE_USAGE_H_
