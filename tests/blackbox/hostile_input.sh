# hostile_input.sh - control files and transfer logs made to hurt: NUL
# bytes, Ctrl-Z in the middle, lines of 100 000 characters, names with
# control characters, numbers of 30 digits, a transfer log naming files
# outside the request.
#
# Each row runs the deliverable with -T1 under a time limit and checks its exit code
# and message, what it reported, and that nothing changed on disk but its
# own work files, the result file and the activity log: every other file
# under the test's directory (the control file, the engine, a sibling
# directory of files a log may name) is compared before and after.
source "${ZAPTA_TESTS:?}/support/blackbox.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=- LC_ALL=C

long=$(head -c 100000 /dev/zero | tr '\0' n)
digits30=123456789012345678901234567890

# head_of_control: the sections before the entries; the activity log is
# $node/../OPUS.LOG.
head_of_control() {
  printf 'Modem 1 2580 0 0 2580\r\nLog %s/OPUS.LOG\r\n' "$dir"
  printf 'Uploads %s/upload/\r\nDownloads %s/outside/\r\n' "$dir" "$dir"
}

# record STATUS SIZE NAME: one transfer-log line in the engine's layout.
record() {
  printf '%s %s 9600 bps 960 cps 0 errors 0 8192 %s -1\r\n' "$1" "$2" "$3"
}

# The control files and logs of the rows, by name: each writes to stdout.
control_nul_in_name() { head_of_control; printf 'Send /x/a\0b.zip\r\nSend /x/c.zip\r\n'; }
control_nul_everywhere() { head_of_control | tr ' ' '\0'; printf 'Send\0/x/a.zip\r\n'; }
control_ctrl_z_middle() {
  printf 'Modem 1 2580 0 0 2580\032Log %s/OPUS.LOG\r\n\032\r\n' "$dir"
  printf 'Uploads %s/upload/\r\nDownloads %s/outside/\r\n' "$dir" "$dir"
  printf 'Send /x/a.zip\r\n\032\r\nSend /x/b.zip\r\n'
}
control_long_comment() { printf 'Comment %s\r\n' "$long"; head_of_control; printf 'Send /x/a.zip\r\n'; }
control_long_name() { head_of_control; printf 'Send /x/%s\r\n' "$long"; }
control_long_log() { printf 'Modem 1 2580 0 0 2580\r\nLog /%s\r\n' "$long"; }
control_long_upload() { printf 'Modem 1 2580 0 0 2580\r\nLog %s/OPUS.LOG\r\nUploads /%s\r\n' "$dir" "$long"; }
control_long_line_no_end() { head_of_control; printf 'Send /x/a.zip %s' "$long"; }
control_control_chars() { head_of_control; printf 'Send /x/\a\033[2J\177\001.zip\r\nSend /x/c.zip\r\n'; }
control_thirty_digits() {
  printf 'Modem %s %s 0 %s 2580\r\nLog %s/OPUS.LOG\r\n' "$digits30" "$digits30" "$digits30" "$dir"
  printf 'Uploads %s/upload/\r\nDownloads %s/outside/\r\nSend /x/a.zip\r\n' "$dir" "$dir"
}
control_outside() { head_of_control; printf 'Send ../outside/victim\r\nSend %s/outside/victim\r\n' "$dir"; }
control_send() { head_of_control; printf 'Send /x/a.zip\r\n'; }
control_get() { head_of_control; printf 'Get x\r\n'; }

log_nul() { printf '\0 5 9600 bps 960 cps 0 errors 0 8192 /x/a.zip -1\r\n'; record S 5 "/x/a"$'\001'"b.zip"; printf 'S\0 6 9600\0bps\r\n'; }
log_ctrl_z_line_start() { record S 1 /x/a.zip; printf '\032'; record S 2 /x/b.zip; }
log_ctrl_z_mid_line() { record S 1 /x/a.zip; printf 'S 3 9600\032 bps 960 cps 0 errors 0 8192 /x/c.zip -1\r\n'; record S 4 /x/d.zip; }
log_long_line() { record S 7 /x/a.zip; printf 'S 5 %s\r\n' "$long"; record S 8 /x/b.zip; }
log_no_line_end() { printf 'S 5 9600 bps %s' "$long"; }
log_control_chars() { record S 5 /x/$'\033[2J\a'.zip; }
log_thirty_digits() { record S "$digits30" /x/a.zip; record S 4294967296 /x/b.zip; }
log_outside() { record S 1 ../outside/victim; record R 2 "$dir/outside/victim"; record S 3 /etc/passwd; }
log_binary() { printf 'S'; head -c 65536 /dev/zero | tr '\0' '\377'; printf '\r\n'; }
log_many_empty_lines() { head -c 200000 /dev/zero | tr '\0' '\n'; record S 1 /x/a.zip; }

# snapshot: every file under $dir but the allowed ones, with its type,
# size and checksum, one per line.
snapshot() {
  (cd "$dir" && find . \( -path ./node/${PREFIX}01.lst -o -path ./node/${PREFIX}01.log \
    -o -path ./node/xfer01.log -o -path ./OPUS.LOG \) -prune -o -print |
    sort | while read -r path; do
      if [ -f "$path" ]; then
        printf '%s %s\n' "$path" "$(md5sum <"$path")"
      else
        printf '%s %s\n' "$path" "$(stat -c %F "$path")"
      fi
    done)
}

# Rows: name | control file | transfer log ("-": none) | exit code |
# stdout, or its first characters ("..." ends a prefix) | result file
# (printf format; "-": none; "*": not compared)
while IFS='|' read -r name control log rc out result; do
  dir="$WORK/${name// /-}"
  mkdir -p "$dir/node" "$dir/outside" "$dir/upload"
  printf 'precious' >"$dir/outside/victim"
  : >"$dir/OPUS.LOG"
  "control_$control" >"$dir/node/${PREFIX}01.ctl"
  if [ "$log" != - ]; then "log_$log" >"$dir/engine.log"; fi
  cat >"$dir/node/vizave.com" <<EOF
#!/bin/sh
for a; do case \$a in L*) log=\${a#L} ;; esac; done
[ -f "$dir/engine.log" ] && cp "$dir/engine.log" "\$log"
exit 0
EOF
  chmod 755 "$dir/node/vizave.com"
  before=$(snapshot)

  (cd "$dir/node" && timeout 20 "$ZAPTA_BIN/$PROGRAM" -T1 </dev/null >"$dir.out" 2>"$dir.err")
  got_rc=$?
  got_out=$(tr -d '\0' <"$dir.out")
  check "$name: exit code" "$rc" "$got_rc"
  if [ "${out%...}" != "$out" ]; then
    prefix=${out%...}
    check "$name: message" "$prefix" "${got_out:0:${#prefix}}"
    check "$name: message cut to 101 characters" yes "$([ ${#got_out} -le 101 ] && echo yes)"
  else
    check "$name: stdout" "$out" "$got_out"
  fi
  check "$name: stderr" "" "$(cat "$dir.err")"
  case $result in
    -) check_absent "$name: no result file" "$dir/node/${PREFIX}01.log" ;;
    \*) ;;
    *) check_file "$name: result file" "$dir/node/${PREFIX}01.log" "$result" ;;
  esac
  check "$name: nothing else changed" "$before" "$(snapshot)"
  check "$name: activity log in whole lines" "" \
    "$(tr -d '\0' <"$dir/OPUS.LOG" | grep -avE '^= [0-9]{2} [A-Z][a-z]{2} [0-9:]{8} OPUS .*'$'\r''$')"
done <<'ROWS'
control: NUL inside a name|nul_in_name|-|1|Send : name holds a NUL byte (/x/a)|-
control: NUL for every blank|nul_everywhere|-|1|Log : keyword not found|-
control: Ctrl-Z in the middle|ctrl_z_middle|-|0||-
control: line of 100 000 characters|long_comment|-|0||-
control: name of 100 000 characters|long_name|-|1|Send : name too long (/x/nnnn...|-
control: log path of 100 000 characters|long_log|-|1|Log : name too long (/nnnn...|-
control: upload path of 100 000 characters|long_upload|-|1|Uploads : name too long (/nnnn...|-
control: last line of 100 000 characters, no end|long_line_no_end|-|0||-
control: names with control characters|control_chars|-|0||-
control: numbers of 30 digits|thirty_digits|-|0||-
control: names outside the request|outside|-|0||-
log: NUL bytes|send|nul|0||*
log: Ctrl-Z where a line starts|send|ctrl_z_line_start|0||Sent /x/a.zip 1\r\n
log: Ctrl-Z inside a line|send|ctrl_z_mid_line|0||Sent /x/a.zip 1\r\nSent /x/c.zip 3\r\nSent /x/d.zip 4\r\n
log: line of 100 000 characters|send|long_line|0||*
log: 100 000 characters, no line end|send|no_line_end|0||*
log: names with control characters|get|control_chars|0||Got /x/\033[2J\a.zip 5\r\n
log: numbers of 30 digits|send|thirty_digits|0||Sent /x/a.zip 4294967295\r\nSent /x/b.zip 4294967295\r\n
log: names outside the request|send|outside|0||*
log: 64 KiB of binary|send|binary|0||*
log: 200 000 empty lines|send|many_empty_lines|0||Sent /x/a.zip 1\r\n
ROWS

finish
