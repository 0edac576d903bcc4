// entry_plain.cc - the entry of zapta8k: its constants and the run.
#include "main/main_sequence.h"

int main(int argc, char** argv) {
  return RunMainSequence(kVariantPlain, CommandLine{argc, argv});
}
