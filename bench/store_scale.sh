#!/usr/bin/env bash
# store_scale.sh - an upload batch of many files into the engine, for the
# memory and time a batch costs per file.
#
#   bench/store_scale.sh BIN N [dos] [KIB]
#
# The caller is the engine itself in send mode (a send list has no bound
# on its length, where a caller's command line has); the two talk ZMODEM
# over a pipe pair (socat). The receiving engine stores into a tmpfs in a
# private mount namespace (root), so the disk's flushes are not what is
# measured. Prints "N files: peak RSS <KiB> KiB, <seconds> s" for the
# receiving engine (GNU time's figures). `dos`: the upload directory lies
# under a DOS drive root, so every file gets an 8.3 name. KIB: each file's
# size (0 by default).
set -euo pipefail
bin=$(cd "$1" && pwd)
count=$2
dos=${3:-}
kib=${4:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/node/up"
python3 -c '
import sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) * 1024
for i in range(1, count + 1):
    with open("%s/f%06d.dat" % (folder, i), "wb") as f:
        f.write(bytes(size))
' "$work/files" "$count" "$kib"
seq -f "$work/files/f%06g.dat" 1 "$count" >"$work/list"
env=(VIZAVE_MAX_FILES=10000000 VIZAVE_RESERVE_KB=0 VIZAVE_IDLE_SECONDS=600)
[ "$dos" = dos ] && env+=(ZAPTA_DRIVE_C="$work/node")
cat >"$work/receiver.sh" <<SCRIPT
#!/bin/sh
cd "$work/node" && exec env ${env[*]} ZAPTA_PORT1=- /usr/bin/time -f '%M %e' \
  -o "$work/time" "$bin/vizave.com" p1 s38400 Lin.log rmb f up/.
SCRIPT
cat >"$work/sender.sh" <<SCRIPT
#!/bin/sh
exec env ZAPTA_PORT1=- VIZAVE_IDLE_SECONDS=600 "$bin/vizave.com" p1 s38400 \
  L"$work/out.log" smb f @"$work/list"
SCRIPT
chmod +x "$work/receiver.sh" "$work/sender.sh"
unshare -m --propagation private bash -c '
  work=$1
  mount -t tmpfs -o size=2g tmpfs "$work/node/up"
  socat -t 600 EXEC:"$work/receiver.sh" EXEC:"$work/sender.sh" 2>"$work/socat.err" || cat "$work/socat.err" >&2
  received=$(grep -c "^R " "$work/node/in.log" || true)
  read -r rss seconds <"$work/time"
  echo "$received files: peak RSS $rss KiB, $seconds s"
' bench "$work"
