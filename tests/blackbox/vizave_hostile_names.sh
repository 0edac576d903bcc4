# vizave_hostile_names.sh - upload names that carry terminal escapes.
#
# A caller names its uploads with a window-title sequence (OSC), a screen
# clear and a colour (CSI, 7-bit and the 8-bit 0x9B), a bell: nothing of
# them reaches the sysop's terminal, stderr or the log as it was sent.
# The engine runs in a tmux pane (its display on the pane's terminal) with
# stderr on a file; every control byte of a name is shown as '?' on the
# screen, the pane's title is untouched, stderr holds no control byte,
# and the files are stored and logged under their clean names.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
if ! command -v tmux >/dev/null; then
  skip "$(basename "$0")" "tmux is not installed"
  finish
  exit
fi
SOCKET="zapta-names-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

names=(
  $'title\e]0;pwned\a.txt'
  $'clear\e[2J\e[31mred.txt'
  $'bell\a\a.txt'
  $'csi\x9b''1m.txt'
)

for word in rmb rsb; do
  fresh_dirs
  for name in "${names[@]}"; do printf 'data\n' >"$FAR/$name"; done
  rm -f "$WORK/pane.rc"
  start_line
  sz_opts=(-b -q)
  [ "$word" = rsb ] && sz_opts=(--ymodem -b -q)
  far "$FAR" sz "${sz_opts[@]}" "${names[@]}"
  {
    printf 'cd %q || exit 99\n' "$OPUS"
    printf 'ZAPTA_PORT1=%q timeout 60 %q p1 s38400 Lxfer01.log %s f %q 2>%q\n' \
      "$WORK/a" "$ENGINE" "$word" "$UP/." "$WORK/engine.err"
    printf 'echo $? >%q\nsleep 60\n' "$WORK/pane.rc"
  } >"$WORK/pane.sh"
  tmux -L "$SOCKET" new-session -d -s "names-$word" -x 120 -y 20 "bash $WORK/pane.sh"
  tmux -L "$SOCKET" set-option -t "names-$word" -g allow-rename off 2>/dev/null
  title_before=$(tmux -L "$SOCKET" display-message -p -t "names-$word" '#{pane_title}')
  timeout 60 bash -c "until [ -s '$WORK/pane.rc' ]; do sleep 0.1; done"
  wait_far
  stop_line
  shot=$(tmux -L "$SOCKET" capture-pane -p -t "names-$word")
  title_after=$(tmux -L "$SOCKET" display-message -p -t "names-$word" '#{pane_title}')
  check "$word: exit" 0 "$(cat "$WORK/pane.rc")"
  check "$word: the pane's title untouched" "$title_before" "$title_after"
  check "$word: the display shows the names with '?'" 4 \
    "$(grep -c -E 'title\?\]0;pwned\?\.txt|clear\?\[2J\?\[31mred\.txt|bell\?\?\.txt|csi\?1m\.txt' <<<"$shot")"
  check "$word: no control byte on stderr" 0 \
    "$(LC_ALL=C tr -d '\n' <"$WORK/engine.err" | LC_ALL=C grep -c -a -P '[\x00-\x1f\x7f-\x9f]')"
  check "$word: no control byte in the log's names" 0 \
    "$(log_summary | awk '{ print $3 }' | LC_ALL=C grep -c -a -P '[\x00-\x1f\x7f-\xff]')"
  check "$word: stored under clean names" "bell__.txt
clear_[2J_[31mred.txt
csi_1m.txt
title_]0;pwned_.txt" "$(cd "$UP" && LC_ALL=C ls -A)"
  tmux -L "$SOCKET" kill-session -t "names-$word" 2>/dev/null
done

finish
