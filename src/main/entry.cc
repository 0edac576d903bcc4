// entry.cc - the program's entry: the deliverable's constants and the run.
#include "main/main_sequence.h"

int main(int argc, char** argv) {
  return RunMainSequence(ThisVariant, CommandLine{argc, argv});
}
