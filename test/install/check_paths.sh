#!/usr/bin/env bash
# Fails when a file of an installed tree names a directory of this machine: the
# sources', the build's, the install's or any other given, in single-byte text or, in
# a binary file, in UTF-16 too (a Windows module's resources).
# Two records that name source files are allowed, each as narrowly as it can be told
# apart, since their compilers give no way to map the names they hold:
# - with --sanitized, the metadata of AddressSanitizer and UndefinedBehaviorSanitizer
#   in a module: the full name of each source file they report on, which must be a
#   C or C++ file of the sources;
# - with --command-lines, in a program database (.pdb) that clang-cl fed, the
#   compiler's own command line (a text that starts with "-cc1"), which clang before
#   16 records in every object with its include directories and source file.
# Usage: test/install/check_paths.sh [--command-lines] [--sanitized] <installed tree>
#          <sources> [<dir>...]
#    or: test/install/check_paths.sh [--command-lines] --install <build tree>
#          <configuration> <sources>
# The second form installs the build tree's configuration into a temporary prefix
# first, and looks for the sources, the build tree and the prefix.
set -euo pipefail
sanitized= command_lines=
[ "${1:-}" != --command-lines ] || { command_lines=1; shift; }
case ${1:-} in
--sanitized)
  sanitized=1
  shift
  ;;
--install)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cmake --install "$2" --config "$3" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
    echo "paths: $3 does not install (build it first): $(cat "$work/install.log")" >&2
    exit 1
  }
  [ -n "$(find "$work/prefix" -name 'Ulmora.*.SQL.*')" ] || {
    echo "paths: $3 installs no SQL module" >&2
    exit 1
  }
  set -- "$work/prefix" "$4" "$(cd "$2" && pwd)" "$work"
  ;;
esac
tree=$1 src=$2
shift 2
fail() { echo "paths: $*" >&2; exit 1; }
dirs=(-e "$src")
for dir in "$@"; do dirs+=(-e "$dir"); done

# What each file names: a text file's lines; a binary file's texts, single-byte and
# UTF-16, where the two records above may stand.
sources=0 commands=0
while read -r file; do
  binary=0
  if grep -qI . "$file"; then
    texts=$(grep -F "${dirs[@]}" "$file" || true)
  else
    binary=1
    texts=$( (strings -a "$file" && strings -a -el "$file") | grep -F "${dirs[@]}" | sort -u || true)
  fi
  while read -r text; do
    [ -n "$text" ] || continue
    case $binary$sanitized:$file:$text in
    1*:*.pdb:'"-cc1" '*) [ -z "$command_lines" ] || { commands=$((commands + 1)) && continue; } ;;
    11:*:"$src"/*.c | 11:*:"$src"/*.cpp | 11:*:"$src"/*.h | 11:*:"$src"/*.hpp)
      [ -f "$text" ] && sources=$((sources + 1)) && continue ;;
    esac
    fail "$file names a directory of this machine: $text"
  done <<<"$texts"
done <<<"$(find "$tree" -type f | sort)"
[ "$sources" -eq 0 ] ||
  echo "paths: sanitizers' metadata in the modules names $sources source files, as an" \
    "instrumented build's does"
[ "$commands" -eq 0 ] ||
  echo "paths: the program databases hold $commands compiler command lines, as clang-cl" \
    "records them"
echo "paths: no installed file names a directory of this machine"
