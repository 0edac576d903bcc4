// entry_plain.cc - the entry of zapta8k: its constants and the run.
#include "main/help.h"
#include "main/main_sequence.h"

int main(int argc, char** argv) {
  const CommandLine line{argc, argv};
  const PersonsRequest request = ReadPersonsRequest(line);
  if (request != PersonsRequest::None)
    return AnswerPersonsRequest(kVariantPlain, request);
  return RunMainSequence(kVariantPlain, line);
}
