// entry_g.cc - the entry of zapta8k-g: its constants and the run.
#include "main/main_sequence.h"

int main(int argc, char** argv) {
  return RunMainSequence(kVariantG, CommandLine{argc, argv});
}
