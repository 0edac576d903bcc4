// transfer_status.cc - the table of status letters.
//
// X, L and E are transfers that did not finish; every other letter,
// known or not, is one that did.
#include "report/transfer_status.h"

namespace {

constexpr TransferStatus kStatuses[] = {
    {" (aborted)", 'E', false}, {" (aborted)", 'X', false},
    {" (CD low)", 'L', false},  {" (leech)", 'Q', true},
    {" (rec'd)", 'R', true},    {" (sent)", 'S', true},
};

}  // namespace

TransferStatus StatusOf(char letter) {
  for (const TransferStatus& status : kStatuses) {
    if (status.Letter == letter) return status;
  }
  return {{}, letter, true};
}
