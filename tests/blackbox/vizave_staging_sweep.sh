# vizave_staging_sweep.sh - another local user renames a directory of
# root's into a staging name, for a root engine's sweep to find.
#
# The upload directory is world-writable without the sticky bit (as in
# vizave_staging_swap.sh), so nobody may rename what is in it. Root's
# directories there, one private holding a 0600 file and one others can
# write holding a mark nobody made, are renamed by nobody to
# `.vizave-zzzzzz` names; then a root engine receives an upload. Its sweep
# takes only what it can prove an engine made: both stay exactly as they
# were, and the upload is stored. A staging directory a killed engine left
# is still swept (transfer_signals.sh).
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
  skip "$(basename "$0")" "needs root and the user nobody, and setpriv"
  finish
  exit
fi

as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
state() { (cd "$UP" && find "$1" -printf '%M %u %n %s %p\n' | sort && md5sum "$1/secret"); }

fresh_dirs
chmod 0777 "$UP"
mkdir -m 700 "$UP/private"
head -c 3000 /dev/urandom >"$UP/private/secret"
chmod 600 "$UP/private/secret"
mkdir -m 777 "$UP/shared"
head -c 3000 /dev/urandom >"$UP/shared/secret"
chmod 600 "$UP/shared/secret"
as_nobody mkdir -m 700 "$UP/shared/.vizave-mark"
as_nobody mv "$UP/private" "$UP/.vizave-zzzzzz"
as_nobody mv "$UP/shared" "$UP/.vizave-yyyyyy"
check "nobody could rename root's directories" "yes yes" \
  "$([ -d "$UP/.vizave-zzzzzz" ] && echo yes) $([ -d "$UP/.vizave-yyyyyy" ] && echo yes)"
BEFORE_PRIVATE=$(state .vizave-zzzzzz)
BEFORE_SHARED=$(state .vizave-yyyyyy)

printf 'sixteen bytes..\n' >"$FAR/small.txt"
start_line
far "$FAR" sz -b -q small.txt
engine p1 s38400 Lxfer01.log rmb f "$UP/."
wait_far
stop_line
check "the upload: exit" 0 "$RC"
check "the upload: stored" same "$(cmp -s "$FAR/small.txt" "$UP/small.txt" && echo same)"
check "root's private directory untouched" "$BEFORE_PRIVATE" "$(state .vizave-zzzzzz)"
check "root's shared directory, with nobody's mark, untouched" "$BEFORE_SHARED" \
  "$(state .vizave-yyyyyy)"
check "nothing else left" ".vizave-yyyyyy .vizave-zzzzzz small.txt" \
  "$(cd "$UP" && ls -A | xargs)"

finish
