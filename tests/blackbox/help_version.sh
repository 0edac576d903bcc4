# help_version.sh - "--help" and "--version" alone are a person's questions.
#
# Each of the three programs answers on stdout, exits 0, writes nothing to
# stderr and touches no file (strace shows no write, create or removal and
# no open of the terminal). Any other command line is read as before.
source "$ZAPTA_TESTS/support/blackbox.sh"
mkdir "$WORK/node" && cd "$WORK/node" || exit 1
version=$(sed -n 's/^project(zapta8k .*VERSION \([0-9.]*\)).*/\1/p' \
  "$ZAPTA_TESTS/../CMakeLists.txt")

# Opens for writing, creations, removals, renames, mode changes, the console.
touches='O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|unlink|rename|mkdir|rmdir|chmod|chown|truncate|symlink|/dev/tty'

for program in zapta8k-g zapta8k vizave.com; do
  touch EZapta00.ctl DZapta00.ctl # a request OPUS might have left
  before=$(ls -lA --time-style=full-iso)
  "$ZAPTA_BIN/$program" --version >../out.txt 2>../err.txt
  check "$program --version exit" 0 "$?"
  check "$program --version text" "$program $version" "$(cat ../out.txt)"
  check "$program --version stderr" "" "$(cat ../err.txt)"

  "$ZAPTA_BIN/$program" --help >../out.txt 2>../err.txt
  check "$program --help exit" 0 "$?"
  check "$program --help first line" "Usage: $program " \
    "$(head -1 ../out.txt | cut -c1-$((8 + ${#program})))"
  check "$program --help names the man page" 1 \
    "$(grep -c "(1)\.$" ../out.txt)"
  check "$program --help stderr" "" "$(cat ../err.txt)"
  check "$program leaves the directory as it was" "$before" \
    "$(ls -lA --time-style=full-iso)"

  for word in --help --version; do
    strace -f -qq -e trace=%file -o ../trace.txt "$ZAPTA_BIN/$program" "$word" \
      >/dev/null 2>&1
    check "$program $word touches no file" "" \
      "$(grep -E "$touches" ../trace.txt | grep -v '^[0-9]* *openat(.*"/proc/' )"
  done

  # stdout refusing the text is a failure, not a silent success.
  "$ZAPTA_BIN/$program" --help >/dev/full 2>/dev/null
  check "$program --help to a full device" 1 "$?"
done

# Anything else is OPUS's command line (the driver) or the engine's
# arguments, read exactly as before.
rm -f EZapta00.ctl DZapta00.ctl
# program | arguments (split at blanks) | exit | stdout
while IFS='|' read -r program args code output; do
  read -r -a argv <<<"$args"
  "$ZAPTA_BIN/$program" "${argv[@]}" >../out.txt 2>/dev/null
  check "$program $args exit" "$code" "$?"
  check "$program $args stdout" "$output" "$(cat ../out.txt)"
done <<'ROWS'
zapta8k-g|--help -T1|1|Open : file not found (EZapta01.ctl)
zapta8k-g|-T1 --version|1|Open : file not found (EZapta01.ctl)
zapta8k|--HELP|1|Open : file not found (DZapta00.ctl)
zapta8k|-help|1|Open : file not found (DZapta00.ctl)
zapta8k-g|--version,-T3|1|Open : file not found (EZapta03.ctl)
vizave.com|--help x|2|
vizave.com|--Version|2|
ROWS
"$ZAPTA_BIN/vizave.com" --help x 2>../err.txt
check "vizave.com --help with more is a bad argument" \
  "vizave.com: bad argument '--help': unknown argument" "$(cat ../err.txt)"

finish
