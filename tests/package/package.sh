# package.sh - the Debian package: built by scripts/package, installed into
# a scratch root with dpkg, its zapta8k-g run against a sample node with a
# real caller, and checked by lintian (no error, no warning).
#
# The scratch root keeps the machine as it was; the dependencies are
# checked against the machine's own dpkg database instead.
source "$ZAPTA_TESTS/support/blackbox.sh"
SOURCE=$(cd "$ZAPTA_TESTS/.." && pwd)
version=$(sed -n 's/^project(zapta8k .*VERSION \([0-9.]*\)).*/\1/p' \
  "$SOURCE/CMakeLists.txt")
arch=$(dpkg --print-architecture)

deb=$("$SOURCE/scripts/package" "$WORK/build" 2>"$WORK/package.err")
check "scripts/package exit" 0 "$?"
check "package name" "$WORK/build/zapta8k_${version}_${arch}.deb" "$deb"
[ -f "$deb" ] || { finish; exit; }

check "Package" zapta8k "$(dpkg-deb -f "$deb" Package)"
check "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
check "Depends names lrzsz" 1 "$(grep -c -E '(^|, )lrzsz(,|$)' <<<"$depends")"
check "Depends names the C library" 1 \
  "$(grep -c -E '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends")"
# Every dependency is one this machine has, so the package installs here.
for dep in $(sed -E 's/ \([^)]*\)//g; s/,//g' <<<"$depends"); do
  check "dependency $dep installed here" "install ok installed" \
    "$(dpkg-query -W -f '${Status}' "$dep" 2>/dev/null)"
done

# What the package holds: programs, pages (zapta8k-g's a link), documents.
expected=(
  ./usr/bin/vizave.com ./usr/bin/zapta8k ./usr/bin/zapta8k-g
  ./usr/share/doc/zapta8k/README.md ./usr/share/doc/zapta8k/changelog.gz
  ./usr/share/doc/zapta8k/copyright
  "./usr/share/man/man1/vizave.com.1.gz"
  "./usr/share/man/man1/zapta8k-g.1.gz -> zapta8k.1.gz"
  ./usr/share/man/man1/zapta8k.1.gz
)
for doc in "$SOURCE"/docs/*; do
  expected+=("./usr/share/doc/zapta8k/docs/$(basename "$doc")")
done
check "package contents" "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" \
  "$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | LC_ALL=C sort)"

# Installed into a scratch root with its own dpkg database.
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
: >"$ROOT/var/lib/dpkg/status"
dpkg --root="$ROOT" --force-not-root --force-depends --log=/dev/null \
  -i "$deb" >"$WORK/dpkg.out" 2>&1
check "dpkg -i exit" 0 "$?"
check "dpkg knows it installed" "install ok installed $version" \
  "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f '${Status} ${Version}' zapta8k)"
for program in zapta8k-g zapta8k vizave.com; do
  check "installed $program --version" "$program $version" \
    "$("$ROOT/usr/bin/$program" --version)"
done
check "installed zapta8k(1) renders" 1 \
  "$(mandoc -T markdown "$ROOT/usr/share/man/man1/zapta8k-g.1.gz" 2>/dev/null | grep -c '^# NAME')"

# The installed programs carry a download through a sample node.
ZAPTA_BIN="$ROOT/usr/bin"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools
use_deliverable zapta8k-g
fresh_node
head -c 100000 /dev/urandom >"$NODE/files/demo.zip"
node_control "$SAME_RATE" "Send $NODE/files/demo.zip"
start_line
far "$FAR" rz "${FAR_OPTS[@]}"
driver
wait_far
stop_line
check "installed zapta8k-g exit" 0 "$RC"
check_driver_output "installed zapta8k-g"
check "demo.zip arrived" same "$(same "$NODE/files/demo.zip" "$FAR/demo.zip")"
lines expected "Sent $NODE/files/demo.zip 100000"
check_bytes "result file" "$expected" "$NODE/EZapta01.log"

# lintian: no error and no warning (information tags are allowed).
lintian --tag-display-limit 0 "$deb" >"$WORK/lintian.txt" 2>/dev/null
check "lintian exit" 0 "$?"
check "lintian errors and warnings" "" "$(grep -E '^[EW]: ' "$WORK/lintian.txt")"

finish
