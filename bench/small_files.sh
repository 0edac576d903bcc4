#!/usr/bin/env bash
# small_files.sh - one upload of 30 files of 1 to 4 KiB over a pty pair
# into a directory on the machine's disk, where each file is flushed
# (fsync) before it is confirmed.
#
#   bench/small_files.sh BIN SENDER_BIN [rmb|rsb]
#
# The caller is SENDER_BIN's vizave.com in send mode (lrzsz's sz waits
# about 2 s of its own at a batch's end); the node is BIN's. For the cost
# of the flush per small file: time the whole command against the same
# with another build's BIN. YMODEM unless `rmb` is given.
set -euo pipefail
bin=$(cd "$1" && pwd)
sender=$(cd "$2" && pwd)
word=${3:-rsb}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/small.XXXXXX")
trap 'kill $socat 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/far" "$work/node/up"
for i in $(seq 30); do
  head -c "$((1024 + (i * 97) % 3072))" /dev/urandom >"$work/far/f$i.bin"
done
socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>/dev/null &
socat=$!
until [ -e "$work/a" ] && [ -e "$work/b" ]; do sleep 0.01; done
ls "$work"/far/f*.bin >"$work/list"
send=ssb
[ "$word" = rmb ] && send=smb
(cd "$work/far" && ZAPTA_PORT1="$work/b" exec "$sender/vizave.com" p1 s38400 \
  L"$work/out.log" "$send" f @"$work/list" 2>/dev/null) &
far=$!
(cd "$work/node" && ZAPTA_PORT1="$work/a" "$bin/vizave.com" p1 s38400 \
  Lxfer.log "$word" f up/. 2>/dev/null)
wait $far
[ "$(grep -c '^R ' "$work/node/xfer.log")" = 30 ]
