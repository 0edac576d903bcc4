# vizave_display.sh - the live transfer display on the sysop's terminal.
#
# vizave.com sends two files in a tmux pane over a line throttled to
# 40 KB/s, and the screen is read with capture-pane as the transfer goes:
# one line, redrawn in place, shows the file's number, name, bytes done and
# total, cps and the time left; each file leaves a line with its outcome.
# None of it reaches the line (socat records every byte towards the
# caller), stdout, stderr or the log. A terminal that stops background
# writers (`tostop`) does not stop the transfer; without a terminal, and
# when the terminal is the line itself, nothing is drawn.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
for tool in tmux pv; do
  if ! command -v "$tool" >/dev/null; then
    skip "$(basename "$0")" "$tool is not installed"
    finish
    exit
  fi
done
SOCKET="zapta-display-$$"
SOCAT_PID=
FAR_PID=
display_cleanup() {
  [ -n "$FAR_PID" ] && kill -KILL "$FAR_PID" 2>/dev/null
  [ -n "$SOCAT_PID" ] && kill -KILL "$SOCAT_PID" 2>/dev/null
  tmux -L "$SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap display_cleanup EXIT

# A batch of two files whose bytes cannot look like the display's text.
batch() {
  fresh_dirs
  yes zapta | head -c 300000 >"$OPUS/big.txt"
  printf 'small\n' >"$OPUS/small.txt"
  printf '%s\r\n' "$OPUS/big.txt" "$OPUS/small.txt" >"$OPUS/list.lst"
  rm -f "$WORK/wire" "$WORK/pane.rc" "$WORK/far.rc"
}

# far_throttled RATE: the caller's rz behind pv at RATE bytes a second;
# socat records what comes towards the caller in $WORK/wire.
far_throttled() {
  # rz reads pv through a process substitution: when rz is done, the
  # script ends without waiting for pv, and socat with it.
  printf 'cd %q || exit 1\nrz -b -q < <(pv -q -L %s -B 4096) 2>%q\necho $? >%q\n' \
    "$FAR" "$1" "$WORK/far.err" "$WORK/far.rc" >"$WORK/far.sh"
  timeout 60 socat -r "$WORK/wire" FILE:"$WORK/b",raw,echo=0 \
    EXEC:"bash $WORK/far.sh" 2>/dev/null &
  FAR_PID=$!
}

# in_pane SETUP RUN-SUFFIX [tty]: the engine sends the batch in a fresh
# tmux pane of 100 columns; SETUP runs first in the pane's shell,
# RUN-SUFFIX follows the engine's command. Its stderr goes to
# $WORK/pane.err, or with "tty" stays on the pane's terminal. The exit
# status goes to $WORK/pane.rc and the pane then stays, so its last screen
# can be read.
in_pane() {
  {
    printf 'cd %q || exit 99\n%s\n' "$OPUS" "$1"
    local err="2>$WORK/pane.err"
    [ "${3:-}" = tty ] && err=
    printf 'ZAPTA_PORT1=%q timeout 60 %q p1 s38400 Lxfer01.log smb f @list.lst >%q %s %s\n' \
      "$WORK/a" "$ENGINE" "$WORK/pane.out" "$err" "$2"
    printf 'echo $? >%q\nsleep 120\n' "$WORK/pane.rc"
  } >"$WORK/pane.sh"
  PANE=$((PANE + 1))
  tmux -L "$SOCKET" new-session -d -s "display$PANE" -x 100 -y 20 "bash $WORK/pane.sh"
}
PANE=0

screen() {
  tmux -L "$SOCKET" capture-pane -p -t "display$PANE" | sed '/^$/d'
}

# Every line of the display: a file's progress, or the last line it left.
PROGRESS='^file 1/2  big\.txt  ([0-9]+/300000 bytes  [0-9]+ cps  ([0-9]+:)?[0-9]+:[0-9][0-9] left|[0-9]+/300000 bytes  [0-9]+ cps  -:-- left|(300000 bytes  )?starting)$'
BIG_DONE='^file 1/2  big\.txt  300000 bytes  complete in 0:[0-9][0-9], [0-9]+ cps$'
SMALL_DONE='^file 2/2  small\.txt  6 bytes  complete in 0:[0-9][0-9](, [0-9]+ cps)?$'
SMALL_PROGRESS='^file 2/2  small\.txt  (.* left|(6 bytes  )?starting)$'
SUMMARY='^2 files, 2 complete, 300006 bytes in 0:[0-9][0-9]$'
CLOSING='^vizave\.com: 2 of 2 files$'

# check_quiet NAME: nothing of the display on the line, stdout, stderr or
# in the log, and both files arrived whole.
check_quiet() {
  check "$1: no display text on the line" 0 \
    "$(LC_ALL=C grep -a -c -E 'file [12]/2|cps' "$WORK/wire")"
  check "$1: stdout" "" "$(cat "$WORK/pane.out" 2>/dev/null)"
  check "$1: no display text on stderr" 0 \
    "$(LC_ALL=C grep -a -c -E 'file [12]/2|complete in' "$WORK/pane.err")"
  check "$1: log" "$(printf 'S 300000 %s\nS 6 %s' "$OPUS/big.txt" "$OPUS/small.txt")" \
    "$(log_summary)"
  check "$1: log layout" ok "$(log_layout_ok)"
  check "$1: big.txt arrived" same "$(cmp -s "$OPUS/big.txt" "$FAR/big.txt" && echo same)"
  check "$1: small.txt arrived" same "$(cmp -s "$OPUS/small.txt" "$FAR/small.txt" && echo same)"
}

# --- the display under tmux, on a line of 40 KB/s (about 8 s)
batch
start_line
far_throttled 40k
: >"$WORK/pane.err"
in_pane "" "" tty
declare -A seen=()
overfull=0
strange=
for _ in $(seq 400); do
  shot=$(screen)
  done_lines=$(grep -c -E "$BIG_DONE|$SMALL_DONE|$SUMMARY|$CLOSING" <<<"$shot")
  all_lines=$(grep -c . <<<"$shot")
  [ $((all_lines - done_lines)) -gt 1 ] && overfull=$((overfull + 1))
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    if [[ $line =~ $PROGRESS ]]; then
      seen[$line]=1
    elif ! [[ $line =~ $BIG_DONE|$SMALL_DONE|$SMALL_PROGRESS|$SUMMARY|$CLOSING ]]; then
      strange=$line
    fi
  done <<<"$shot"
  [ -s "$WORK/pane.rc" ] && break
  sleep 0.1
done
wait "$FAR_PID"
FAR_PID=
stop_line
check "tmux: exit" 0 "$(cat "$WORK/pane.rc" 2>/dev/null || echo 'still running')"
check "tmux: every line is the display's" "" "$strange"
check "tmux: one updating line at a time" 0 "$overfull"
check "tmux: the line was redrawn as the file went" yes \
  "$([ "${#seen[@]}" -ge 3 ] && echo yes || echo "no: ${#seen[@]} distinct")"
check "tmux: a time left was shown" yes "$(printf '%s\n' "${!seen[@]}" |
  grep -q -E ' [0-9]+:[0-9][0-9] left$' && echo yes || echo no)"
final=$(screen)
check "tmux: two last lines, the summary and the closing line stay" 4 "$(grep -c . <<<"$final")"
check "tmux: the closing line" 1 "$(grep -c -E "$CLOSING" <<<"$final")"
check "tmux: the summary" 1 "$(grep -c -E "$SUMMARY" <<<"$final")"
check "tmux: big.txt complete" 1 "$(grep -c -E "$BIG_DONE" <<<"$final")"
check "tmux: small.txt complete" 1 "$(grep -c -E "$SMALL_DONE" <<<"$final")"
check_quiet "tmux"

# --- a terminal that stops background writers: the engine runs in a
# process group of its own in the background, with `stty tostop`.
batch
start_line
far_throttled 400k
in_pane "stty tostop; set -m" "& wait \$!"
timeout 30 bash -c "until [ -s '$WORK/pane.rc' ]; do sleep 0.1; done"
wait "$FAR_PID"
FAR_PID=
stop_line
check "tostop: exit" 0 "$(cat "$WORK/pane.rc" 2>/dev/null || echo 'still running')"
check_quiet "tostop"

# --- no terminal at all: the transfer goes as before and nothing of the
# display reaches stderr (a file here): a transfer that goes well says
# nothing there but its closing line.
batch
start_line
far_throttled 400k
(cd "$OPUS" && ZAPTA_PORT1="$WORK/a" timeout 60 setsid "$ENGINE" p1 s38400 \
  Lxfer01.log smb f @list.lst </dev/null >"$WORK/pane.out" 2>"$WORK/pane.err")
check "no terminal: exit" 0 "$?"
wait "$FAR_PID"
FAR_PID=
stop_line
check "no terminal: stderr" "vizave.com: 2 of 2 files" "$(cat "$WORK/pane.err")"
check_quiet "no terminal"

# --- the caller on the engine's own terminal: the line (port "-") is the
# controlling terminal, so the display must stay off.
batch
printf 'cd %q || exit 99\nZAPTA_PORT1=- exec timeout 60 %q p1 s38400 Lxfer01.log smb f @list.lst 2>%q\n' \
  "$OPUS" "$ENGINE" "$WORK/pane.err" >"$WORK/engine.sh"
printf 'cd %q || exit 1\nrz -b -q 2>%q\necho $? >%q\n' \
  "$FAR" "$WORK/far.err" "$WORK/far.rc" >"$WORK/far.sh"
: >"$WORK/pane.out"
timeout 60 socat -r "$WORK/wire" \
  EXEC:"bash $WORK/engine.sh",pty,setsid,ctty,raw,echo=0 \
  EXEC:"bash $WORK/far.sh" 2>/dev/null
check "line is the terminal: caller's rz" 0 "$(cat "$WORK/far.rc" 2>/dev/null || echo none)"
check_quiet "line is the terminal"

# --- the window shrinks from 100 to 40 columns while a file moves: the
# lines drawn after it fit 40 columns. A line drawn for 100 would wrap on
# the narrow screen and each redraw leave its tail behind.
batch
start_line
far_throttled 40k
: >"$WORK/pane.err"
in_pane "" "" tty
timeout 20 bash -c "until tmux -L '$SOCKET' capture-pane -p -t 'display$PANE' | grep -q 'bytes'; do sleep 0.1; done"
tmux -L "$SOCKET" resize-window -t "display$PANE" -x 40 -y 20
widest=0
rows=0
for _ in $(seq 20); do
  sleep 0.1
  shot=$(screen)
  while IFS= read -r line; do
    [ ${#line} -gt "$widest" ] && widest=${#line}
  done <<<"$shot"
  n=$(grep -c . <<<"$shot")
  [ "$n" -gt "$rows" ] && rows=$n
done
timeout 30 bash -c "until [ -s '$WORK/pane.rc' ]; do sleep 0.1; done"
wait "$FAR_PID"
FAR_PID=
stop_line
final=$(screen)
check "narrowed: exit" 0 "$(cat "$WORK/pane.rc" 2>/dev/null || echo 'still running')"
check "narrowed: no line wider than the window" yes \
  "$([ "$widest" -le 40 ] && echo yes || echo "no: $widest")"
check "narrowed: no tails of wrapped lines left behind" yes \
  "$([ "$rows" -le 4 ] && echo yes || echo "no: $rows rows")"
check "narrowed: the last lines fit" 0 \
  "$(awk 'length > 39' <<<"$final" | wc -l | tr -d ' ')"


# --- files that cannot be sent among those sent: each file's line comes
# in the order of the list, numbered by its place in it.
batch
printf '%s\r\n' gone1.txt small.txt gone2.txt big.txt >"$OPUS/list.lst"
start_line
far_throttled 400k
in_pane "" "" tty
timeout 30 bash -c "until [ -s '$WORK/pane.rc' ]; do sleep 0.1; done"
wait "$FAR_PID"
FAR_PID=
stop_line
final=$(screen)
check "not found in order: exit" 1 "$(cat "$WORK/pane.rc" 2>/dev/null || echo 'still running')"
check "not found in order: the files' lines" "file 1/4  gone1.txt  not found
file 2/4  small.txt  complete
file 3/4  gone2.txt  not found
file 4/4  big.txt  complete" "$(grep '^file ' <<<"$final" |
  sed -E 's/  [0-9]+ bytes  complete.*/  complete/')"
check "not found in order: the summary" 1 \
  "$(grep -c -E '^4 files, 2 complete, 2 not found, 300006 bytes' <<<"$final")"

finish
