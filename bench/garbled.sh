#!/usr/bin/env bash
# garbled.sh - one transfer over a line that garbles one frame, or flips
# bits at 1e-4, with the node's side played by vizave.com or by bare lrzsz.
#
#   bench/garbled.sh NODE CASE [SEED]
#
# NODE: engine (build/bin/vizave.com, or $VIZAVE) or lrzsz (rz, sz, sb on
# the node's side). The caller is always lrzsz, behind
# tests/support/caller_relay.c, which makes the fault; the two ends are
# joined by socat. CASE:
#
#   up-znak     ZMODEM upload of 100 kB; the node's ZRINIT that confirms
#               the file reaches sz garbled (sz answers ZNAK)
#   down-zfin   ZMODEM download of 100 kB; the node's ZFIN reaches rz
#               garbled (rz answers ZRINIT again)
#   ydown-end   YMODEM download of 100 kB; rb's ACK of the closing block
#               reaches the node garbled, and the caller's end stays on
#               the line (a terminal program's would)
#   up-noise    ZMODEM upload of 500 kB, bits flipped at 1e-4 of the bytes
#               both ways (SEED picks the sequence; by default the next
#               number in $GARBLED_SEEDS/NODE, so that paired runs of the
#               two nodes see the same lines)
#
# Exits 0 when the file arrived whole. The offsets of the garbled frames
# are found by a clean run of the same node first (the byte count of each
# way), cached in $GARBLED_CACHE.
set -u
node=$1
case_=$2
root=$(cd "$(dirname "$0")/.." && pwd)
VIZAVE=${VIZAVE:-$root/build/bin/vizave.com}
GARBLED_CACHE=${GARBLED_CACHE:-/tmp/garbled-cache}
mkdir -p "$GARBLED_CACHE"
relay=$GARBLED_CACHE/caller_relay
[ -x "$relay" ] || cc -O2 -o "$relay" "$root/tests/support/caller_relay.c" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/node/upload" "$work/caller"

size=100000
[ "$case_" = up-noise ] && size=500000
# One file of random bytes per size and cache, the same in every run: its
# escapes, and so the offsets of the frames after its data, stay put.
[ -s "$GARBLED_CACHE/f-$size" ] || head -c "$size" /dev/urandom >"$GARBLED_CACHE/f-$size"
case $case_ in
up-*) cp "$GARBLED_CACHE/f-$size" "$work/caller/f.bin" ;;
*) cp "$GARBLED_CACHE/f-$size" "$work/node/f.bin" ;;
esac
printf 'f.bin\r\n' >"$work/node/list"

node_command() {
  local word
  case $case_ in
  up-*) word=rmb ;;
  down-*) word=smb ;;
  ydown-*) word=ssb ;;
  esac
  if [ "$node" = engine ]; then
    local target="upload/."
    [ "$word" = rmb ] || target=@list
    echo "env ZAPTA_PORT1=- VIZAVE_IDLE_SECONDS=60 $VIZAVE p1 s38400 Lxfer01.log $word f $target"
  else
    case $word in
    rmb) echo "sh -c 'cd upload && exec rz -y -q'" ;;
    smb) echo "sz -q f.bin" ;;
    ssb) echo "sb -q f.bin" ;;
    esac
  fi
}

caller_command() {
  case $case_ in
  up-*) echo "sz -q f.bin" ;;
  down-*) echo "rz -y -q" ;;
  # The caller's terminal stays on the line after rb has ended, as a
  # terminal program's does: only the node's own tries end the session.
  ydown-*) [ -n "${clean:-}" ] && echo "rb -y -q" || echo "sh -c 'rb -y -q; exec sleep 30'" ;;
  esac
}

# run RELAY-OPTIONS...: one transfer; true when the file arrived whole.
run() {
  printf 'cd %q && exec %s 2>/dev/null\n' "$work/node" "$(node_command)" \
    >"$work/node.sh"
  printf 'cd %q && exec %q %s -- %s 2>/dev/null\n' "$work/caller" "$relay" \
    "$*" "$(caller_command)" >"$work/caller.sh"
  timeout 120 socat SYSTEM:"bash $work/node.sh" SYSTEM:"bash $work/caller.sh" \
    2>/dev/null
  local got
  case $case_ in
  up-*) got=$work/node/upload/f.bin ; want=$work/caller/f.bin ;;
  *) got=$work/caller/f.bin ; want=$work/node/f.bin ;;
  esac
  cmp -s "$got" "$want"
}

# clean_count WAY: the bytes that went that way in a clean run of this
# node (cached).
clean_count() {
  local cache=$GARBLED_CACHE/$node-$case_-count
  if [ ! -s "$cache" ]; then
    clean=1 run --count "$cache" || return 1
    rm -rf "$work/node/upload"/* "$work/caller"/f.bin.* 2>/dev/null
    case $case_ in up-*) ;; *) rm -f "$work/caller/f.bin" ;; esac
  fi
  awk -v way="$1" '{ for (i = 1; i < NF; i += 2) if ($i == way) print $(i + 1) }' "$cache"
}

case $case_ in
up-znak)
  # The node's last two headers are the ZRINIT that confirms the file and
  # its ZFIN (about 21 bytes each): a hex digit of the ZRINIT.
  in=$(clean_count in) || exit 1
  run --flipat "in:$((in - 35))"
  ;;
down-zfin)
  in=$(clean_count in) || exit 1
  run --flipat "in:$((in - 12))"
  ;;
ydown-end)
  out=$(clean_count out) || exit 1
  run --flipat "out:$((out - 1))"
  ;;
up-noise)
  seed=${3:-}
  if [ -z "$seed" ]; then
    counter=$GARBLED_CACHE/seed-$node
    seed=$(($(cat "$counter" 2>/dev/null || echo 0) + 1))
    echo "$seed" >"$counter"
  fi
  run --flip 0.0001 --seed "$seed"
  ;;
*)
  echo "unknown case $case_" >&2
  exit 2
  ;;
esac
