#!/usr/bin/env bash
# The documentation as a user finds it: the guides' relative links resolve where the
# guides lie (a file beside them or above, and a heading of that file for a #part),
# and the example programs build from their folder as a project of their own against
# an installed package and print what their expected_output.txt holds.
# Usage:
#   test/install/check_docs.sh links <folder of .md files>...
#   test/install/check_docs.sh examples <examples folder> <prefix, or "" for the
#     system's> [<sanitizer flags> <C compiler> <C++ compiler>]
#   test/install/check_docs.sh install <build-dir> <configuration> [<sanitizer flags>
#     <C compiler> <C++ compiler>]
#     installs the tree into a temporary prefix and checks its documentation
#     directory: the guides (one per docs/*.md of the sources), the changelog, the
#     examples, the links and the examples' build.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check-docs: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Markdown file's text outside its code blocks and code spans, on one line.
prose() {
  awk '/^[[:space:]]*```/ { fenced = !fenced; next } !fenced' "$1" | tr '\n' ' ' |
    sed 's/`[^`]*`//g'
}
# The anchors of a Markdown file's headings, as the common renderers make them:
# lower case, punctuation but - and _ dropped, blanks as -.
anchors() {
  awk '/^[[:space:]]*```/ { fenced = !fenced; next } !fenced && /^#+ /' "$1" |
    sed -E 's/^#+ +//' | tr '[:upper:]' '[:lower:]' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}
# Every relative link of each .md file of the folders: its file exists, and its
# #part, if any, is a heading there.
check_links() {
  local dir md link file part target count=0
  for dir in "$@"; do
    [ -n "$(find "$dir" -maxdepth 1 -name '*.md')" ] || fail "no guide in $dir"
    for md in "$dir"/*.md; do
      while read -r link; do
        [ -n "$link" ] || continue
        case $link in http://* | https://* | mailto:*) continue ;; esac
        file=${link%%#*}
        part=
        [[ $link != *"#"* ]] || part=${link#*#}
        target=$md
        [ -z "$file" ] || target=$(dirname "$md")/$file
        [ -e "$target" ] || fail "$(basename "$md") links $link, which is not there ($dir)"
        if [ -n "$part" ]; then
          [[ $target == *.md ]] || fail "$(basename "$md") links a part of $file, not a guide"
          anchors "$target" | grep -qxF -- "$part" ||
            fail "$(basename "$md") links $link: $(basename "$target") has no heading '$part'"
        fi
        count=$((count + 1))
      done < <(prose "$md" | grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\((.*)\)$/\1/' || true)
    done
  done
  echo "check-docs: the $count relative links of the guides in $* resolve"
}

# The examples folder configured as a project of its own, found the package by
# CMAKE_PREFIX_PATH (or in the system's directories), built, and each SQLite program
# run: its output, standard error included, is expected_output.txt.
check_examples() {
  local examples=$1 prefix=$2 sanitizers=${3:-} cc=${4:-cc} cxx=${5:-c++}
  local find=() program
  for f in CMakeLists.txt sql_example.c sql_example.cpp expected_output.txt; do
    [ -f "$examples/$f" ] || fail "the examples folder holds no $f"
  done
  [ -z "$prefix" ] || find=(-DCMAKE_PREFIX_PATH="$prefix")
  cmake -S "$examples" -B "$work/build" -DCMAKE_BUILD_TYPE=Release "${find[@]}" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror $sanitizers" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror $sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >"$work/configure.log" 2>&1 ||
    fail "the examples do not configure: $(cat "$work/configure.log")"
  grep -q -- "-- UlmoraSQL [0-9.]* from ${prefix:-/usr}/" "$work/configure.log" ||
    fail "the examples found another package: $(grep -- '-- UlmoraSQL' "$work/configure.log")"
  if grep -q "sql_example, sql_example_cpp: not built" "$work/configure.log"; then
    echo "check-docs: no SQLite development files here: the examples not built"
    return 77
  fi
  cmake --build "$work/build" >"$work/build.log" 2>&1 ||
    fail "the examples do not build: $(cat "$work/build.log")"
  for program in sql_example sql_example_cpp; do
    (unset GEN_LOG_FILE && cd "$work" && "$work/build/$program" >"$work/$program.out" 2>&1) ||
      fail "$program failed: $(cat "$work/$program.out")"
    diff "$examples/expected_output.txt" "$work/$program.out" >&2 ||
      fail "$program's output is not expected_output.txt's (<: expected, >: printed)"
  done
  local from="the package in $prefix"
  [ -n "$prefix" ] || from="the system's package"
  echo "check-docs: the examples built from their folder against $from and ran as" \
    "expected_output.txt says"
}

# A tree's install: its documentation directory, the guides, their links, the examples.
check_install() {
  local build=$1 config=$2 prefix=$work/prefix docdir status=0
  cmake --install "$build" --config "$config" --prefix "$prefix" >/dev/null
  docdir=$(dirname "$(find "$prefix" -path '*/guides/overview.md')")
  docdir=${docdir%/guides}
  [ -d "$docdir/guides" ] || fail "the install holds no guides"
  for guide in "$src"/docs/*.md; do
    cmp -s "$guide" "$docdir/guides/$(basename "$guide")" ||
      fail "the guide $(basename "$guide") is not installed as it is in docs/"
  done
  [ -f "$docdir/CHANGELOG.md" ] && [ -f "$docdir/LICENSE" ] ||
    fail "the documentation directory lacks the changelog or the licence"
  check_links "$docdir/guides"
  check_examples "$docdir/examples" "$prefix" "${@:3}" || status=$?
  return $status
}

mode=${1:-}
shift || true
case $mode in
links) check_links "$@" ;;
examples) check_examples "$@" ;;
install) check_install "$@" ;;
*) fail "usage: check_docs.sh links|examples|install ..." ;;
esac
