# vizave_line_noise.sh - transfers through a faulty line between the engine
# and the caller's lrzsz (support/caller_relay.c): bits flipped at 1e-4 of
# the bytes both ways, a burst lost once (4 KiB of a ZMODEM stream; in
# YMODEM, where one block is in flight at a time and every resend of it
# would be lost too, one block's worth), the line frozen both ways for 20 s.
#
# ZMODEM and YMODEM, download and upload: every file is whole where it
# landed or is not reported as moved. A wrong S or R would be a wrong
# bill: the check is that each S or R names a file that arrived whole.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
build_relay


# fault | word | caller command (download: receiver; upload: sender)
while IFS='|' read -r fault word caller; do
  read -r -a fault_argv <<<"$fault"
  read -r -a caller_argv <<<"$caller"
  fresh_dirs
  case $word in
  s*)
    head -c 300000 /dev/urandom >"$OPUS/a.bin"
    head -c 100000 /dev/urandom >"$OPUS/b.bin"
    printf 'a.bin\r\nb.bin\r\n' >"$OPUS/EZapta01.lst"
    start_line
    far "$FAR" "$RELAY" "${fault_argv[@]}" -- "${caller_argv[@]}"
    engine p1 s38400 Lxfer01.log "$word" f @EZapta01.lst
    wait_far
    stop_line
    landed="$(same "$OPUS/a.bin" "$FAR/a.bin") $(same "$OPUS/b.bin" "$FAR/b.bin")"
    ;;
  r*)
    head -c 300000 /dev/urandom >"$FAR/a.bin"
    head -c 100000 /dev/urandom >"$FAR/b.bin"
    start_line
    far "$FAR" "$RELAY" "${fault_argv[@]}" -- "${caller_argv[@]}" a.bin b.bin
    engine p1 s38400 Lxfer01.log "$word" f "$UP/."
    wait_far
    stop_line
    landed="$(same "$FAR/a.bin" "$UP/a.bin") $(same "$FAR/b.bin" "$UP/b.bin")"
    ;;
  esac
  # A file reported moved must have landed whole; one not reported may
  # have landed or not. A send logs every listed file; a receive every
  # file the caller announced.
  bad=0
  while read -r status _ name; do
    case $status in
    S) [ "$(same "$OPUS/$name" "$FAR/$name")" = same ] || bad=$((bad + 1)) ;;
    R) [ "$(same "$FAR/$(basename "$name")" "$name")" = same ] || bad=$((bad + 1)) ;;
    esac
  done < <(log_summary)
  check "$word ${fault_argv[*]}: no file reported moved that is not whole" 0 "$bad"
  # ZMODEM recovers from each of these: both files arrive.
  [ "${word:1:1}" = m ] && check "$word ${fault_argv[*]}: both files whole" \
    "same same" "$landed"
  [ "${word:0:1}" = s ] && check "$word ${fault_argv[*]}: both files in the log" 2 \
    "$(log_summary | wc -l | tr -d ' ')"
  echo "$word ${fault_argv[*]}: landed: $landed; logged: $(log_summary | awk '{ print $1 }' | xargs)"
done <<'ROWS'
--flip 0.0001|smb|rz -b -q
--flip 0.0001|rmb|sz -b -q
--flip 0.0001|ssb|rz --ymodem -b -q
--flip 0.0001|rsb|sz --ymodem -b -q
--lose in:150000:4096|smb|rz -b -q
--lose out:150000:4096|rmb|sz -b -q
--lose in:150000:1029|ssb|rz --ymodem -b -q
--lose out:150000:1029|rsb|sz --ymodem -b -q
--stall in:150000:20|smb|rz -b -q
--stall out:150000:20|rsb|sz --ymodem -b -q
ROWS

finish
