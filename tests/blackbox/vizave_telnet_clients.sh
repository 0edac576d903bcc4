# vizave_telnet_clients.sh - callers with the stock telnet clients a caller
# really has: Debian's `telnet` (inetutils-telnet) and netkit's
# (telnet-ssl), behind a raw TCP bridge to the engine's line
# (`socat TCP-LISTEN PTY`, ZAPTA_TELNET1=1), on a port other than 23, where
# neither client negotiates anything by itself.
#
# Each client runs on a pseudo-terminal as a caller's terminal program
# would, with lrzsz on the other side of it; in its default mode (line by
# line, local echo, until the server offers ECHO and SUPPRESS-GO-AHEAD) and
# in `mode character` (from its .telnetrc: it asks DO ECHO, DO
# SUPPRESS-GO-AHEAD at once). ZMODEM and YMODEM, both ways, a file with
# every third byte 0xFF and a small one: byte-identical, logged exactly.
# The clients run with -E (no escape character): a client's escape
# character (^] by default) in the bytes an uploading sz feeds it would
# take the client to its command prompt.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
UP="$OPUS/upload"
mkdir -p "$WORK/home"

# free_port: a TCP port on 127.0.0.1 nobody listens on now.
free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# listening PORT: true when a socket listens on PORT (from /proc/net/tcp).
listening() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v port=":$hex" '$2 ~ port "$" && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp
}

# telnet_call CLIENT WORD COMMAND...: one transfer. The bridge listens, the
# client connects from a pseudo-terminal whose other side is COMMAND (run in
# $FAR once the client's own banner has passed: the client writes it to its
# terminal, where sz would take the C of "Connected" for a YMODEM
# receiver's request), the engine opens the bridge's end. Sets RC (the
# engine's) and FAR_RC (the caller's, "none" when it never ended).
telnet_call() {
  local client=$1 word=$2 port bridge relay target
  shift 2
  port=$(free_port)
  rm -f "$WORK/a" "$WORK/far.rc"
  socat TCP-LISTEN:"$port",bind=127.0.0.1,reuseaddr PTY,link="$WORK/a",raw,echo=0 \
    2>"$WORK/bridge.err" &
  bridge=$!
  timeout 10 bash -c "$(declare -f listening); until listening $port; do sleep 0.02; done"
  {
    printf 'cd %q || exit 1\n' "$FAR"
    printf 'while IFS= read -r line; do case $line in *Escape*) break ;; esac; done\n'
    printf '%q ' "$@"
    printf '\necho $? >%q\n' "$WORK/far.rc"
  } >"$WORK/far.sh"
  HOME="$WORK/home" timeout 60 socat \
    EXEC:"$client -E 127.0.0.1 $port",pty,setsid,ctty,raw,echo=0 \
    EXEC:"bash $WORK/far.sh" 2>"$WORK/far.err" &
  relay=$!
  timeout 10 bash -c "until [ -e '$WORK/a' ]; do sleep 0.02; done"
  target=@EZapta01.lst
  [ "${word:0:1}" = r ] && target=$UP/.
  ZAPTA_TELNET1=1 VIZAVE_IDLE_SECONDS=10 engine p1 s38400 Lxfer01.log "$word" f "$target"
  timeout 20 bash -c "until [ -s '$WORK/far.rc' ]; do sleep 0.05; done"
  FAR_RC=$(cat "$WORK/far.rc" 2>/dev/null || echo none)
  kill "$relay" "$bridge" 2>/dev/null
  wait "$relay" "$bridge" 2>/dev/null
}

# make_files DIR: every third byte 0xFF, and a small file.
make_files() {
  head -c 300000 /dev/urandom |
    perl -0777 -pe 'for (my $i = 2; $i < length; $i += 3) { substr($_, $i, 1) = "\xff" }' \
      >"$1/thirds.bin"
  head -c 1000 /dev/urandom >"$1/small.bin"
}

same_files() {  # same_files FROM TO
  local f
  for f in thirds.bin small.bin; do
    cmp -s "$1/$f" "$2/$f" || {
      echo "$f differs"
      return
    }
  done
  echo same
}

for client in inetutils-telnet telnet-ssl; do
  for mode in default character; do
    if ! command -v "$client" >/dev/null; then
      skip "$client, $mode" "$client is not installed"
      continue
    fi
    rm -f "$WORK/home/.telnetrc"
    [ "$mode" = character ] && printf '127.0.0.1\n\tmode character\n' >"$WORK/home/.telnetrc"
    # word | caller's command
    while IFS='|' read -r word command; do
      read -r -a argv <<<"$command"
      name="$client, $mode mode, $word with $command"
      fresh_dirs
      if [ "${word:0:1}" = s ]; then
        make_files "$OPUS"
        printf 'thirds.bin\r\nsmall.bin\r\n' >"$OPUS/EZapta01.lst"
        telnet_call "$client" "$word" "${argv[@]}"
        check "$name: identical" same "$(same_files "$OPUS" "$FAR")"
        check "$name: log" "S 300000 thirds.bin
S 1000 small.bin" "$(log_summary)"
      else
        make_files "$FAR"
        telnet_call "$client" "$word" "${argv[@]}" thirds.bin small.bin
        check "$name: identical" same "$(same_files "$FAR" "$UP")"
        check "$name: log" "R 300000 $UP/thirds.bin
R 1000 $UP/small.bin" "$(log_summary)"
      fi
      check "$name: exit" 0 "$RC"
      check "$name: the caller's exit" 0 "$FAR_RC"
    done <<'ROWS'
smb|rz -b -q
ssb|rz --ymodem -b -q
rmb|sz -b -q
rsb|sz --ymodem -b -q
ROWS
  done
done

finish
