# vizave_locale.sh - nothing the engine does or writes depends on the
# locale.
#
# vizave_send.sh runs twice: in the C locale, and with LC_ALL=C.UTF-8
# LANGUAGE=de exported for the engine and its caller (lrzsz then speaks
# German). Its checks hold the exact log (status, size and name of every
# file), the log's layout and the engine's messages, so both runs must
# pass with the same results. The matrix (vizave_interop.sh) compares the
# logs of its downloads across the two locales itself.
source "$ZAPTA_TESTS/support/blackbox.sh"

# run_send LOCALE: vizave_send.sh in LOCALE; sets SEND_RC, and RESULTS to
# its FAIL, SKIP and count lines.
run_send() {
  local out
  if [ "$1" = de ]; then
    out=$(env LC_ALL=C.UTF-8 LANGUAGE=de timeout 300 bash "$ZAPTA_TESTS/blackbox/vizave_send.sh" 2>&1)
  else
    out=$(env -u LANGUAGE LC_ALL=C timeout 300 bash "$ZAPTA_TESTS/blackbox/vizave_send.sh" 2>&1)
  fi
  SEND_RC=$?
  RESULTS=$(grep -E '^(FAIL|SKIP|[0-9]+ passed)' <<<"$out")
  [ "$SEND_RC" = 0 ] || printf '%s\n' "$out" | sed 's/^/  '"$1"': /'
}

if [ "$(LC_ALL=C.UTF-8 LANGUAGE=de rz --help 2>&1 | grep -c Benutzung)" = 0 ]; then
  echo "  lrzsz has no German here: only the engine's own locale is tried"
fi
run_send C
check "vizave_send.sh in C" 0 "$SEND_RC"
c_results=$RESULTS
run_send de
check "vizave_send.sh with LC_ALL=C.UTF-8 LANGUAGE=de" 0 "$SEND_RC"
check "the same results in both locales" "$c_results" "$RESULTS"

finish
