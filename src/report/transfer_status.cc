// transfer_status.cc - the table of status letters.
//
// X, L and E are transfers that did not finish; every other letter,
// known or not, is one that did.
#include "report/transfer_status.h"

namespace {

constexpr TransferStatus kStatuses[] = {
    {'E', " (aborted)", false}, {'X', " (aborted)", false},
    {'L', " (CD low)", false},  {'Q', " (leech)", true},
    {'R', " (rec'd)", true},    {'S', " (sent)", true},
};

}  // namespace

TransferStatus StatusOf(char letter) {
  for (const TransferStatus& status : kStatuses) {
    if (status.Letter == letter) return status;
  }
  return {letter, {}, true};
}
