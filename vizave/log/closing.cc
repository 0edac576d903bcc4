// closing.cc - the closing line and the system log's message.
#include "log/closing.h"

#include "display/line_text.h"

namespace vizave {

// Joins counts and reasons into a single line of text, with the report extending the short closing
// line instead of composing its own.
std::string ClosingLine(const ClosingFacts& facts) {
  std::string text = std::to_string(facts.Done) + " of " +
                     std::to_string(facts.Files) +
                     (facts.Files == 1 ? " file" : " files");
  if (!facts.Stop.empty()) text += "; stopped: " + facts.Stop;
  return text;
}

std::string ClosingReport(const ClosingFacts& facts) {
  std::string text = ClosingLine(facts);
  for (const IncompleteFile& file : facts.Incomplete)
    text += "; " + display::ShownName(file.Name) + ": " + file.Reason;
  // This number covers only files absent from the list above: 5 incomplete with 3 kept arrives
  // here as 2.
  if (facts.MoreIncomplete > 0)
    text += "; " + std::to_string(facts.MoreIncomplete) + " more not complete";
  return text;
}

}  // namespace vizave
