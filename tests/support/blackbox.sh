# blackbox.sh - shared helpers for the black-box test scripts.
#
# A script sources this file, runs the built programs (found in $ZAPTA_BIN)
# inside a fresh temporary directory ($WORK), records each check with
# `check`, and ends with `finish`, which prints "N passed, N failed" and
# exits non-zero when a check failed.

set -u
: "${ZAPTA_BIN:?ZAPTA_BIN must name the folder of the built programs}"
# DOS drive mappings of the caller's environment would change how every
# control file is read; a script that wants one sets it itself.
for variable in "${!ZAPTA_DRIVE_@}"; do unset "$variable"; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zapta-test.XXXXXX")
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT
PASSED=0
FAILED=0
SKIPPED=0

# deliverable PROGRAM: the deliverable under test; sets and exports PROGRAM
# and PREFIX, the prefix of its work files. zapta8k-g until a script picks
# another.
deliverable() {
  case $1 in
    zapta8k-g) PREFIX=EZapta ;;
    zapta8k) PREFIX=DZapta ;;
    *)
      echo "unknown deliverable: $1 (zapta8k-g or zapta8k)" >&2
      exit 2
      ;;
  esac
  PROGRAM=$1
  export PROGRAM PREFIX
}
deliverable zapta8k-g

# check NAME EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then
    PASSED=$((PASSED + 1))
  else
    FAILED=$((FAILED + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

# check_file NAME PATH EXPECTED: compares a file's bytes whole; EXPECTED is
# a printf format, so "\r\n" stands for CR LF.
check_file() {
  local expected actual
  expected=$(printf "$3" | od -An -c)
  if [ -f "$2" ]; then actual=$(od -An -c <"$2"); else actual="(no file)"; fi
  check "$1" "$expected" "$actual"
}

# check_absent NAME PATH
check_absent() {
  if [ -e "$2" ]; then check "$1" "absent" "present"; else check "$1" "absent" "absent"; fi
}

# next_dir BASE: a new empty directory $WORK/BASE<n>, n counting up over
# the whole script; sets DIR.
DIRS_MADE=0
next_dir() {
  DIRS_MADE=$((DIRS_MADE + 1))
  DIR="$WORK/$1$DIRS_MADE"
  mkdir "$DIR"
}

# same A B: "same" when the two files hold the same bytes, else "differs".
same() {
  cmp -s "$1" "$2" && echo same || echo differs
}

# has_open PID PATH: true when process PID has PATH open.
has_open() {
  local fd
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

# skip NAME REASON: a case that cannot run here
skip() {
  SKIPPED=$((SKIPPED + 1))
  printf 'SKIP %s: %s\n' "$1" "$2"
}

finish() {
  printf '%d passed, %d failed, %d skipped\n' "$PASSED" "$FAILED" "$SKIPPED"
  [ "$FAILED" -eq 0 ]
}
