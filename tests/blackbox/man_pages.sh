# man_pages.sh - the manual pages are clean mdoc and say what a sysop needs.
#
# mandoc's lint finds no fault of warning level or worse; every page has
# the sections a reader looks for, names the options of --help and the
# port variable, and zapta8k(1) covers both deliverables; zapta-relay(1)
# is clean and has its sections too.
source "$ZAPTA_TESTS/support/blackbox.sh"
MAN="$ZAPTA_TESTS/../man"
if ! command -v mandoc >/dev/null; then
  skip "man pages" "mandoc is not installed"
  finish
  exit
fi

for page in zapta8k.1 vizave.com.1; do
  mandoc -T lint -W warning "$MAN/$page" >"$WORK/lint.txt" 2>&1
  check "$page lint exit" 0 "$?"
  check "$page lint" "" "$(cat "$WORK/lint.txt")"
  # The page as text, bold and underline (overstriking) taken out.
  mandoc -T ascii "$MAN/$page" | sed 's/.\x08//g' >"$WORK/page.txt"
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" \
    EXAMPLES "SEE ALSO"; do
    check "$page has $section" 1 "$(grep -c -x "$section" "$WORK/page.txt")"
  done
  for word in --help --version ZAPTA_PORTN ZAPTA_DRIVE_L; do
    check "$page names $word" yes \
      "$(grep -q -F -- "$word" "$WORK/page.txt" && echo yes || echo no)"
  done
done
# zapta-relay(1): clean mdoc with the sections a reader looks for.
mandoc -T lint -W warning "$MAN/zapta-relay.1" >"$WORK/lint.txt" 2>&1
check "zapta-relay.1 lint" "0 " "$? $(cat "$WORK/lint.txt")"
mandoc -T ascii "$MAN/zapta-relay.1" | sed 's/.\x08//g' >"$WORK/page.txt"
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  check "zapta-relay.1 has $section" 1 "$(grep -c -x "$section" "$WORK/page.txt")"
done
check "zapta8k(1) names both deliverables" "zapta8k, zapta8k-g" \
  "$(mandoc -T ascii "$MAN/zapta8k.1" | sed 's/.\x08//g' | sed -n 2,5p |
    grep -o 'zapta8k, zapta8k-g')"

finish
