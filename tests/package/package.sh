# package.sh - the Debian package: built by scripts/package (the one
# route, dpkg-buildpackage from debian/), installed into a scratch root
# with dpkg, its zapta8k-g run against a sample node with a real caller;
# its licence and copyright file, its compressed documents and pages, its
# build flags and links, its reproducible build (a second checkout in
# another directory builds the source package and, with it, the same
# bytes), and lintian's pedantic run over both (no tag but those
# overridden with a reason).
#
# The scratch root keeps the machine as it was; the dependencies are
# checked against the machine's own dpkg database instead.
source "$ZAPTA_TESTS/support/blackbox.sh"
SOURCE=$(cd "$ZAPTA_TESTS/.." && pwd)
version=$(sed -n 's/^project(zapta8k .*VERSION \([0-9.]*\)).*/\1/p' \
  "$SOURCE/CMakeLists.txt")
arch=$(dpkg --print-architecture)
control=$SOURCE/debian/control
field() { # field FILE NAME: a field of a control file (the first one)
  sed -n "s/^$2: *//p" "$1" | head -n 1
}
maintainer=$(field "$control" Maintainer)

# --- the licence, in the tree.
check "LICENSE is the MIT licence" "MIT License" "$(head -n 1 "$SOURCE/LICENSE")"
check "LICENSE's holder" "Copyright (c) 2026 the Zapta8K developers" \
  "$(sed -n 3p "$SOURCE/LICENSE")"
check "CMake project's SPDX identifier" "# SPDX-License-Identifier: MIT" \
  "$(head -n 1 "$SOURCE/CMakeLists.txt")"
check "README names the licence" 1 \
  "$(grep -c 'released under the MIT licence: see \[LICENSE\](LICENSE)' "$SOURCE/README.md")"

# --- the changelog and control file agree with the project.
check "changelog version is the project's" "$version" \
  "$(cd "$SOURCE" && dpkg-parsechangelog -S Version)"
check "changelog maintainer is the control file's" "$maintainer" \
  "$(cd "$SOURCE" && dpkg-parsechangelog -S Maintainer)"
check "maintainer is no placeholder" 0 "$(grep -c -i 'example\.org' <<<"$maintainer")"
check "maintainer is the project" "Zapta8K developers" "${maintainer% <*}"
# The project's own address: the one its commits are made with.
if git -C "$SOURCE" rev-parse --git-dir >/dev/null 2>&1; then
  check "maintainer's address is a committer's" yes "$(git -C "$SOURCE" log --format='<%ae>' |
    grep -q -x -F "<${maintainer#*<}" && echo yes)"
fi

# --- the copyright file: machine-readable (DEP-5, parsed strictly), one
# licence, MIT's text under its Debian name Expat, the same as LICENSE's.
/usr/bin/python3 - "$SOURCE/debian/copyright" "$SOURCE/LICENSE" >"$WORK/copyright.txt" 2>&1 <<'PYTHON'
import sys
from debian.copyright import Copyright
copyright = Copyright(open(sys.argv[1]), strict=True)
header = copyright.header
print("format", header.format)
print("name", header.upstream_name)
for files in copyright.all_files_paragraphs():
    print("files", " ".join(files.files), "|", files.copyright, "|", files.license.synopsis)
for licence in copyright.all_license_paragraphs():
    text = licence.license.text.strip()
    body = open(sys.argv[2]).read().split("\n\n", 2)[2].strip()
    print("licence", licence.license.synopsis, "text", "same" if text == body else "differs")
PYTHON
check "copyright file parses" 0 "$?"
check "copyright file" "format https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
name zapta8k
files * | 2026 the Zapta8K developers | Expat
licence Expat text same" "$(cat "$WORK/copyright.txt")"
check "copyright file names no other right" 0 \
  "$(grep -c -i -E 'redistribut(ed|ion) is not|all rights reserved|License: other' "$SOURCE/debian/copyright")"

# --- the binary package, built from this checkout. SOURCE_DATE_EPOCH is
# left to dpkg-buildpackage (the changelog's date), as a plain
# dpkg-buildpackage run leaves it.
package() { # package ARGS...: scripts/package as a user runs it
  env -u SOURCE_DATE_EPOCH ZAPTA_JOBS="${ZAPTA_JOBS:-2}" "$@"
}
deb=$(package "$SOURCE/scripts/package" "$WORK/build" 2>"$WORK/package.err")
check "scripts/package exit" 0 "$?"
check "package name" "$WORK/build/zapta8k_${version}_${arch}.deb" "$deb"
[ -f "$deb" ] || { cat "$WORK/package.err" >&2; finish; exit; }
tree=$(cd "$WORK/build/tree/zapta8k-$version" && pwd -P)
check "built by dpkg-buildpackage" 1 \
  "$(grep -c '^dpkg-buildpackage: info: binary-only upload' "$WORK/build/tree/build.log")"
# Every time in it is the changelog's.
epoch=$(cd "$SOURCE" && dpkg-parsechangelog -S Timestamp)
check "file times are the changelog's" "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')" \
  "$(dpkg-deb -c "$deb" | awk '{ print $4, $5 }' | sort -u)"
check "member times are the changelog's" "$(LC_ALL=C date -u -d "@$epoch" '+%b %e %H:%M %Y')" \
  "$(LC_ALL=C TZ=UTC ar tv "$deb" | awk '{ print $4, $5, $6, $7 }' | sort -u)"

check "Package" zapta8k "$(dpkg-deb -f "$deb" Package)"
check "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
check "Maintainer" "$maintainer" "$(dpkg-deb -f "$deb" Maintainer)"
check "Suggests" "lrzsz, socat" "$(dpkg-deb -f "$deb" Suggests)"
check "no Homepage" "" "$(dpkg-deb -f "$deb" Homepage)"
check "Section" comm "$(dpkg-deb -f "$deb" Section)"
check "Description's synopsis" "$(field "$control" Description)" \
  "$(dpkg-deb -f "$deb" Description | head -n 1)"
depends=$(dpkg-deb -f "$deb" Depends)
# The names debian/control's Depends gives itself, besides the libraries
# found by dpkg-shlibdeps (none today: the engine runs no other program).
fixed=$(awk '/^#/ { next } /^[^ \t]/ { depends = /^Depends:/ } depends' "$control" |
  sed 's/^Depends://; s/\${[^}]*}//g' | tr ',' '\n' | tr -d ' \t' | grep .)
for name in $fixed; do
  check "Depends names $name" 1 "$(grep -c -E "(^|, )$name( |,|\$)" <<<"$depends")"
done
check "Depends: no transfer program" 0 \
  "$(grep -c -E '(^|, )lrzsz' <<<"$depends")"
check "Depends names the C library" 1 \
  "$(grep -c -E '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends")"
# Every dependency is one this machine has, so the package installs here.
for dep in $(sed -E 's/ \([^)]*\)//g; s/,//g' <<<"$depends"); do
  check "dependency $dep installed here" "install ok installed" \
    "$(dpkg-query -W -f '${Status}' "$dep" 2>/dev/null)"
done

# --- the build flags: dpkg-buildflags' alone (no -O3 of Release), the
# tree's path mapped to "." among them.
commands=$(ls "$tree"/obj-*/compile_commands.json)
options=$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS = //p' "$SOURCE/debian/rules")
check "debian/rules: hardening and the path mapped" "hardening=+all reproducible=+fixfilepath" "$options"
flags=$(cd "$tree" && DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get CPPFLAGS &&
  DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get CXXFLAGS)
check "the tree's path mapped" 1 "$(grep -c -x -F -e "-ffile-prefix-map=$tree=." <<<"${flags// /$'\n'}")"
compiles=$(jq length "$commands")
check "compile commands" yes "$([ "$compiles" -gt 10 ] && echo yes)"
for flag in $flags; do
  check "every compile has $flag" "$compiles" \
    "$(jq --arg f "$flag" '[.[] | select(.command | split(" ") | index($f))] | length' "$commands")"
done
for flag in -O3 -O1 -O0 -DNDEBUG -march=native; do
  check "no compile has $flag" 0 \
    "$(jq --arg f "$flag" '[.[] | select(.command | split(" ") | index($f))] | length' "$commands")"
done

# --- what the package holds: programs, pages (zapta8k-g's a link),
# documents (over 4 KiB gzipped, images not), changelog, copyright file,
# lintian overrides.
doc=./usr/share/doc/zapta8k
packed_name() { # packed_name FILE: its name in the package
  local size
  size=$(stat -c %s "$1")
  if [ "$size" -gt 4096 ] && [[ ! $1 =~ \.(png|jpe?g|gif|svg|pdf)$ ]]; then
    echo "$(basename "$1").gz"
  else
    basename "$1"
  fi
}
expected=(
  ./usr/bin/vizave.com ./usr/bin/zapta-relay ./usr/bin/zapta8k ./usr/bin/zapta8k-g
  "$doc/$(packed_name "$SOURCE/README.md")" "$doc/changelog.gz" "$doc/copyright"
  ./usr/share/lintian/overrides/zapta8k
  "./usr/share/man/man1/vizave.com.1.gz"
  ./usr/share/man/man1/zapta-relay.1.gz
  "./usr/share/man/man1/zapta8k-g.1.gz -> zapta8k.1.gz"
  ./usr/share/man/man1/zapta8k.1.gz
)
for document in "$SOURCE"/docs/*; do
  [ -f "$document" ] && expected+=("$doc/docs/$(packed_name "$document")")
done
# The dosemu2 examples the guide quotes, uncompressed.
for example in "$SOURCE"/docs/examples/*; do
  expected+=("$doc/examples/$(basename "$example")")
done
listing() { # listing DEB: its files and links, sorted
  dpkg-deb -c "$1" | grep -v '^d' |
    awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | LC_ALL=C sort
}
check "package contents" "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" "$(listing "$deb")"
# Every document the manual pages name is in the package by that name.
for page in "$SOURCE"/man/*.1; do
  for named in $(grep -o '/usr/share/doc/[^ ]*' "$page"); do
    # a directory ("examples/") holds some file
    if [[ $named == */ ]]; then found=$(listing "$deb" | grep -c -F ".$named"); else
      found=$(listing "$deb" | grep -c -x -F ".$named"); fi
    check "$(basename "$page") names $named: in the package" yes \
      "$([ "$found" -gt 0 ] && echo yes || echo no)"
  done
done

# The compressed files, each: gzip -9n (no name, no time: the flags and
# time bytes zero), whole, and the bytes of its source.
UNPACKED=$WORK/unpacked
dpkg-deb -x "$deb" "$UNPACKED"
sed "s/^\.Os$/.Os Zapta8K $version/" "$SOURCE/man/zapta8k.1" >"$WORK/zapta8k.1"
sed "s/^\.Os$/.Os Zapta8K $version/" "$SOURCE/man/vizave.com.1" >"$WORK/vizave.com.1"
sed "s/^\.Os$/.Os Zapta8K $version/" "$SOURCE/man/zapta-relay.1" >"$WORK/zapta-relay.1"
gzipped=(
  "usr/share/man/man1/zapta8k.1.gz $WORK/zapta8k.1"
  "usr/share/man/man1/vizave.com.1.gz $WORK/vizave.com.1"
  "usr/share/man/man1/zapta-relay.1.gz $WORK/zapta-relay.1"
  "usr/share/doc/zapta8k/changelog.gz $SOURCE/debian/changelog"
)
while read -r name; do
  if [[ $name == */docs/* ]]; then source=$SOURCE/docs/$(basename "$name" .gz); else
    source=$SOURCE/$(basename "$name" .gz); fi
  gzipped+=("$name $source")
done < <(cd "$UNPACKED" && find usr/share/doc -name '*.gz' ! -name changelog.gz | sort)
check "documents gzipped" yes "$([ ${#gzipped[@]} -gt 5 ] && echo yes)"
for entry in "${gzipped[@]}"; do
  read -r name source <<<"$entry"
  file=$UNPACKED/$name
  check "$name: gzip, flags and time zero" "037 213 010 000 000 000 000 000" \
    "$(od -A n -t o1 -N 8 "$file" | sed 's/^ //')"
  check "$name: gzip -9" 002 "$(od -A n -t o1 -j 8 -N 1 "$file" | tr -d ' ')"
  check "$name: the bytes of its source" same \
    "$(gzip -dc "$file" | cmp -s - "$source" && echo same || echo differ)"
done
# What is left uncompressed in the documents is small or an image.
while read -r name; do
  size=$(stat -c %s "$UNPACKED/$name")
  check "$name: small or an image" yes \
    "$({ [ "$size" -le 4096 ] || [[ $name =~ \.png$ ]] || [ "$(basename "$name")" = copyright ]; } && echo yes)"
done < <(cd "$UNPACKED" && find usr/share/doc -type f ! -name '*.gz' | sort)

# The examples: the very files the guide quotes and the tests run, the
# wrappers executable.
for example in "$SOURCE"/docs/examples/*; do
  installed=$UNPACKED/usr/share/doc/zapta8k/examples/${example##*/}
  check "example ${example##*/}: its source's bytes" same \
    "$(cmp -s "$example" "$installed" && echo same || echo differ)"
  check "example ${example##*/}: mode" "$(stat -c %a "$example" | sed 's/^6[0-9][0-9]$/644/; s/^7[0-9][0-9]$/755/')" \
    "$(stat -c %a "$installed")"
done

# The pages' footer names the project and its version.
for page in zapta8k vizave.com zapta-relay; do
  check "$page(1) footer" 1 "$(mandoc -T ascii "$UNPACKED/usr/share/man/man1/$page.1.gz" |
    tail -n 1 | grep -c "^Zapta8K $version .* Zapta8K $version\$")"
done

# The programs: stripped of symbols, .comment and .note; position
# independent, read-only relocations bound at start-up.
for program in zapta8k-g zapta8k vizave.com zapta-relay; do
  file=$UNPACKED/usr/bin/$program
  sections=$(readelf -S -W "$file")
  for section in .comment .note .symtab .debug_info; do
    check "$program has no $section" 0 "$(grep -c -F " $section " <<<"$sections")"
  done
  check "$program is PIE" 1 "$(readelf -h "$file" | grep -c 'Type: *DYN')"
  check "$program RELRO" 1 "$(readelf -l -W "$file" | grep -c GNU_RELRO)"
  check "$program binds now" 1 "$(readelf -d "$file" | grep -c 'FLAGS_1.*NOW')"
done
# The engine links the C++ runtime shared in the package, so that a
# security update of libstdc++6 reaches it (a source build links it in,
# VIZAVE_STATIC_CXX, unless told otherwise).
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
check "packaged vizave.com needs libstdc++.so.6" 1 \
  "$(needed "$UNPACKED/usr/bin/vizave.com" | grep -c -x -F libstdc++.so.6)"
check "Depends names libstdc++6" 1 "$(grep -c -E '(^|, )libstdc\+\+6 \(>= [0-9.]+\)' <<<"$depends")"
cache=$ZAPTA_BIN/../CMakeCache.txt
if [ -f "$cache" ] && grep -q -x 'VIZAVE_STATIC_CXX:BOOL=ON' "$cache" &&
  ! grep -q -E '^ZAPTA_SANITIZE:[A-Z]+=(ON|1|TRUE|YES)' "$cache"; then
  check "source-built vizave.com: C++ runtime linked in" 0 \
    "$(needed "$ZAPTA_BIN/vizave.com" | grep -c -F libstdc++)"
fi

# --- installed into a scratch root with its own dpkg database.
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
: >"$ROOT/var/lib/dpkg/status"
dpkg --root="$ROOT" --force-not-root --force-depends --log=/dev/null \
  -i "$deb" >"$WORK/dpkg.out" 2>&1
check "dpkg -i exit" 0 "$?"
check "dpkg knows it installed" "install ok installed $version" \
  "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f '${Status} ${Version}' zapta8k)"
for program in zapta8k-g zapta8k vizave.com zapta-relay; do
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

# --- a second checkout, in another directory (of another length): the
# tracked files as they are here, as a clone of this commit would hold
# them. It builds the source package and the binary package with it, in
# a tree whose path is not the first one's: the same bytes.
other=$WORK/another/checkout
mkdir -p "$other"
if git -C "$SOURCE" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$SOURCE" && git ls-files -z --cached |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar -c --null -T - | tar -x -C "$other")
else
  (cd "$SOURCE" && tar -c --exclude='./build*' --exclude=./out --exclude=./.cache \
    --exclude=./Testing --exclude=./obj-\* --exclude=./debian/zapta8k \
    --exclude=./debian/.debhelper --exclude=./tests/support/zmodemjs/node_modules . |
    tar -x -C "$other")
fi
built=$(package "$other/scripts/package" --source "$WORK/debian" 2>"$WORK/source.err")
check "scripts/package --source exit" 0 "$?"
dsc=$(sed -n 1p <<<"$built")
rebuilt=$(sed -n 2p <<<"$built")
check "source package" "$WORK/debian/source/zapta8k_$version.dsc" "$dsc"
check "its binary package" "$WORK/debian/source/zapta8k_${version}_$arch.deb" "$rebuilt"
if [ -f "$rebuilt" ]; then
  check "source package unpacks" 0 \
    "$(cd "$WORK/debian" && dpkg-source -x "$dsc" unpacked >/dev/null 2>&1; echo $?)"
  check "source package holds no build" "" \
    "$(cd "$WORK/debian/unpacked" 2>/dev/null && ls -d build* obj-* debian/zapta8k debian/.debhelper 2>/dev/null)"
  elsewhere=$(cd "$WORK/debian/source/zapta8k-$version" && pwd -P)
  check "built in a tree elsewhere" "$elsewhere/obj-" \
    "$(jq -r '.[].directory' "$elsewhere"/obj-*/compile_commands.json | sed 's/obj-.*/obj-/' | sort -u)"
  # One version, one package: the same bytes from either checkout, either
  # way scripts/package builds it. Where they differ, the files that do.
  same_bytes=$(cmp -s "$deb" "$rebuilt" && echo same || echo differ)
  check "two checkouts build the same bytes" same "$same_bytes"
  if [ "$same_bytes" != same ]; then
    diff <(dpkg-deb -I "$deb" md5sums) <(dpkg-deb -I "$rebuilt" md5sums) >&2
  fi
fi

# --- lintian, pedantic, with experimental and information tags: no tag
# but the overridden ones, each override with its reason.
for overrides in debian/zapta8k.lintian-overrides debian/source/lintian-overrides; do
  check "$overrides: every override has a reason" "" \
    "$(awk '/^#/ { reason = 1; next } /^$/ { reason = 0; next }
            !reason { print "no reason: " $0 }' "$SOURCE/$overrides")"
done
# The long-line override names one file, not its line: lintian reports a
# file's longest line by its number, which moves with every edit above
# it. What it lets pass there is table rows alone.
check "source override: long lines in docs/reliability.md alone" \
  "zapta8k source: very-long-line-length-in-source-file * [docs/reliability.md:*]" \
  "$(grep -F very-long-line-length-in-source-file "$SOURCE/debian/source/lintian-overrides" |
    grep -v -F '[tests/fuzz/corpus/*]')"
check "docs/reliability.md: its long lines are table rows" "" \
  "$(awk 'length > 512 && !/^\|/ { print FNR ": " substr($0, 1, 40) }' "$SOURCE/docs/reliability.md")"
lintian=(lintian -I -E --pedantic --tag-display-limit 0)
"${lintian[@]}" "$deb" >"$WORK/lintian.txt" 2>/dev/null
check "lintian exit" 0 "$?"
check "lintian tags" "" "$(cat "$WORK/lintian.txt")"
if [ -f "$rebuilt" ]; then
  changes=$WORK/debian/source/zapta8k_${version}_$arch.changes
  "${lintian[@]}" "$changes" >"$WORK/lintian-source.txt" 2>/dev/null
  check "lintian exit (source and rebuilt)" 0 "$?"
  check "lintian tags (source and rebuilt)" "" "$(cat "$WORK/lintian-source.txt")"
fi

finish
