// entry.cc - the program's entry: the deliverable's constants and the run.
#include "main/help.h"
#include "main/main_sequence.h"

int main(int argc, char** argv) {
  const CommandLine line{argc, argv};
  const PersonsRequest request = ReadPersonsRequest(line);
  if (request != PersonsRequest::None)
    return AnswerPersonsRequest(ThisVariant, request);
  return RunMainSequence(ThisVariant, line);
}
