# vizave_staging_swap.sh - another local user swaps the staging directory
# for a symlink while a root engine receives.
#
# The upload directory is world-writable without the sticky bit, so
# nobody may rename what is in it. As nobody, a loop renames every
# .vizave-* directory it sees and puts a symlink to a root-only directory
# in its place, racing each step of a real upload (the caller's sz sends a
# file named like the root-only file, of its size). Over many rounds the
# root-only directory and file stay exactly as they were, and an upload is
# either stored whole with the caller's bytes or not stored at all.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null ||
  ! command -v perl >/dev/null; then
  skip "$(basename "$0")" "needs root, the user nobody, setpriv and perl"
  finish
  exit
fi

# the root-only directory and file the swaps point at
VICTIM="$WORK/victim"
mkdir -m 700 "$VICTIM"
head -c 3000 /dev/urandom >"$VICTIM/secret"
chmod 600 "$VICTIM/secret"
victim_state() { (cd "$VICTIM" && stat -c '%A %U %h %s %n' . * && md5sum secret); }
BEFORE=$(victim_state)

rounds=20
stored=0
for round in $(seq 1 $rounds); do
  fresh_dirs
  chmod 1777 "$UP" && chmod 0777 "$UP"
  head -c 3000 /dev/urandom >"$FAR/secret"
  # nobody's swapper, for this round
  setpriv --reuid=nobody --regid=nogroup --clear-groups perl -e '
    my ($dir, $target) = @ARGV;
    my $until = time + 10;
    while (time < $until) {
      opendir(my $d, $dir) or last;
      for my $n (readdir $d) {
        next unless $n =~ /^\.vizave-/;
        next if -l "$dir/$n";
        rename("$dir/$n", "$dir/held$n") and symlink($target, "$dir/$n");
      }
      closedir $d;
    }' "$UP" "$VICTIM" &
  swapper=$!
  start_line
  far "$FAR" sz -b -q secret
  engine p1 s38400 Lxfer01.log rmb f "$UP/."
  wait_far
  stop_line
  kill "$swapper" 2>/dev/null
  wait "$swapper" 2>/dev/null
  if [ -e "$UP/secret" ]; then
    stored=$((stored + 1))
    check "round $round: a stored upload holds the caller's bytes" same \
      "$(cmp -s "$FAR/secret" "$UP/secret" && echo same || echo differs)"
    check "round $round: logged R" "R 3000 $UP/secret" "$(log_summary)"
  fi
  check "round $round: the root-only files untouched" "$BEFORE" "$(victim_state)"
  check "round $round: nothing root's but the upload in the upload directory" "" \
    "$(find "$UP" -mindepth 1 -maxdepth 1 ! -name 'held.vizave-*' ! -name secret \
      ! -lname "$VICTIM" -printf '%f\n')"
  rm -rf "$UP"/held.vizave-*
done
echo "uploads stored whole while swapped: $stored of $rounds"
check "most uploads are stored despite the swaps" yes "$([ "$stored" -ge $((rounds / 2)) ] && echo yes)"

finish
