#!/usr/bin/env bash
# The API reference as a reader meets it. Every function that a public header
# declares, exported by the module or defined in the header, and every function of
# the low-level services' header, has a man page named after it that renders without
# a warning, shows its prototype without a storage class, names each of its
# parameters under "Parameters" and is linked from the HTML main page. Each exported
# function names under "Returns" each status it answers with (the table below); each
# one that works (not the do-nothing entry points) shows an example and, under SEE
# ALSO, at least one other function. Every record and group of codes of the headers
# has a page of its own, every header page and every page of a C++ class shows an
# example, and every page's NAME line is one that whatis reads; from an installed
# tree, `man 3 <function>` finds the page through MANPATH. CTest runs it (label docs).
# Usage: test/docs/check_reference.sh <build-dir> <configuration>
set -euo pipefail
build=$(cd "$1" && pwd)
config=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
man3=$build/docs/man/man3
html=$build/docs/html
failures=0
fail() {
  echo "check-reference: $*" >&2
  failures=$((failures + 1))
}

# What each function may answer. A function of the headers that is not listed here
# must still name a status (or the bool it returns) under "Returns".
declare -A statuses=(
  [sql__utils_init]="SQL_OK"
  [sql__utils_get_command]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_get_asc_command]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_get_asc_type]="SQL_OK SQL_ERR_NO_TYPE SQL_ERR_INTERNAL"
  [sql__utils_get_op]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_get_asc_op]="SQL_OK SQL_ERR_NO_OP SQL_ERR_INTERNAL"
  [sql__utils_val_sql_id]="SQL_OK SQL_ERR_BAD_ID"
  [sql__utils_free_str]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_copy_str]="SQL_OK SQL_ERR_STRDUP SQL_ERR_INTERNAL"
  [sql__utils_clear_str]="SQL_OK SQL_ERR_NO_MEMORY SQL_ERR_INTERNAL"
  [sql__utils_add_str]="SQL_OK SQL_ERR_NO_MEMORY SQL_ERR_INTERNAL"
  [sql__utils_print_str]="SQL_OK SQL_ERR_STRDUP"
  [sql__utils_build_ascii_cond]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_set_ascii_cond_not_sensitive]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_build_field_cond]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_copy_search]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_free_search]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_free_results]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_merge_results]="SQL_OK SQL_ERR_INTERNAL SQL_ERR_NO_MEMORY SQL_ERR_STRDUP"
  [sql__utils_copy_fetch]="SQL_OK SQL_ERR_NO_MEMORY SQL_ERR_INTERNAL"
  [sql__utils_free_fetch]="SQL_OK SQL_ERR_INTERNAL"
  [sql__utils_free_rec]="SQL_OK SQL_ERR_INTERNAL"
  [sql__gen_set_print]="SQL_OK"
  [sql__gen_get_print]="false"
  [sql__gen_cleanup]="SQL_OK"
)

shopt -s nullglob
headers=("$src"/code/sql/*.h "$src"/code/sql/*.hpp "$src"/code/gen/gen_lowlevel.h)
shopt -u nullglob
declared() { grep -hE "^ULMORA_SQL_API [^(]*[ *]$1\(" "${headers[@]}" 2>/dev/null; }

# The functions that the C headers define or that the services' header declares, as
# a caller sees them: the helpers between @cond and @endcond left out.
public_functions() {
  awk '/@cond/ { hidden = 1 } /@endcond/ { hidden = 0; next } !hidden' \
    "$src"/code/sql/*.h "$src"/code/gen/gen_lowlevel.h |
    sed -nE 's/^(ULMORA_SQL_INLINE|ULMORA_GEN_API) [^(]*[ *]((sql|gen)_[a-z_0-9]+)\(.*/\2/p'
}

# A page rendered as a reader sees it, on standard output; it fails on groff's
# warnings, which it shows.
render() {
  local err out rc=0
  err=$(mktemp)
  out=$(MANWIDTH=80 man --warnings -l "$1" 2>"$err") || rc=1
  [ ! -s "$err" ] || { cat "$err" >&2; rc=1; }
  rm -f "$err"
  printf '%s\n' "$out"
  return $rc
}

# A page of the build, compressed or not.
page() {
  local p
  for p in "$man3/$1.3" "$man3/$1.3.gz"; do
    [ ! -f "$p" ] || { echo "$p"; return; }
  done
}

# The "Returns" paragraph of a rendered page, joined into one line.
returns() { awk '/^ *Returns$/ { on = 1; next } on && /^ *$/ { exit } on' <<<"$1" | tr -s ' \n' ' '; }

# The names of a function's parameters, from its prototype on a rendered page (none
# for "void").
parameters() {
  sed -nE "s/^ +[a-z].* $2 \((.*)\);$/\1/p" <<<"$1" | tr ',' '\n' |
    sed -nE 's/.*[ *]([a-z_][a-z_0-9]*) *$/\1/p'
}
# The names that the "Parameters" list of a rendered page documents.
documented() { awk '/^ *Parameters$/ { on = 1; next } on && /^ *$/ { exit } on { print $1 }' <<<"$1"; }

# The checks that every function's page passes; the page's rendered text is left in
# $text.
check_function() {
  local name=$1 page param
  text=""
  page=$(page "$name")
  [ -n "$page" ] || { fail "no man page $name.3"; return 1; }
  text=$(render "$page") || fail "$name.3 does not render cleanly"
  grep -qE "^ +$name - [A-Z]" <<<"$text" || fail "$name.3 has no NAME line"
  grep -qE "^ +[a-z].* $name \(" <<<"$text" || fail "$name.3 shows no prototype"
  ! grep -qE "^ +static .* $name \(" <<<"$text" || fail "$name.3 shows a storage class"
  for param in $(parameters "$text" "$name"); do
    grep -qx -- "$param" <<<"$(documented "$text")" || fail "$name.3 does not document $param"
  done
  grep -q "href=\"[^\"]*\"[^>]*>${name}[(<]" "$html/index.html" || fail "index.html does not link $name"
}

# The names under SEE ALSO of a rendered page, other than the page's own and its
# header's.
see_also() {
  awk '/^SEE ALSO$/ { on = 1; next } on && /^[A-Z]/ { exit } on' <<<"$1" | tr ',' '\n' |
    sed -nE 's/^ *([a-z_][a-z_0-9]*)\(3\).*/\1/p' | grep -vx -- "$2" || true
}

functions=0
while read -r name; do
  [ -n "$(declared "$name")" ] || continue
  functions=$((functions + 1))
  check_function "$name" || continue
  ret=$(returns "$text")
  [ -n "$ret" ] || { fail "$name.3 says nothing under Returns"; continue; }
  if [ -n "${statuses[$name]:-}" ]; then
    expected=${statuses[$name]}
  elif [[ $name == sql__hli_* ]]; then
    expected=SQL_ERR_NOT_AVAILABLE
  else
    grep -qE 'SQL_OK|SQL_ERR_[A-Z_]+|true|false' <<<"$ret" || fail "$name.3 names no status: $ret"
    expected=""
  fi
  for status in $expected; do
    grep -qw -- "$status" <<<"$ret" || fail "$name.3 does not name $status under Returns: $ret"
  done
  # The entry points that do nothing answer a fixed status; the others are the calls
  # a program makes, each with its example and its neighbours.
  [[ $name == sql__utils_* ]] || continue
  grep -qE '^ +Example$' <<<"$text" || fail "$name.3 shows no example"
  [ -n "$(see_also "$text" "$name")" ] || fail "$name.3 names no other function under SEE ALSO"
done < <(grep -E '^sql__' "$src/code/sql/sql_exports.txt")
[ "$functions" -ge 43 ] || fail "only $functions exported functions declared in the headers"

defined=0
while read -r name; do
  defined=$((defined + 1))
  check_function "$name" || true
done < <(public_functions)
[ "$defined" -gt 0 ] || fail "no function defined in the headers found"

# The header pages and the C++ classes' pages, each with its example.
for header in "${headers[@]}"; do
  name=$(basename "$header")
  p=$(page "$name")
  [ -n "$p" ] || { fail "no page for the header $name"; continue; }
  text=$(render "$p") || fail "$name.3 does not render cleanly"
  grep -qE '^ +Example' <<<"$text" || fail "$name.3 shows no example"
done
shopt -s nullglob
for class in "$html"/classulmora_1_1sql_1_1*.html; do
  grep -q '>Example<' "$class" || fail "$(basename "$class") shows no example"
  grep -q "href=\"$(basename "$class")\"" "$html/index.html" || fail "index.html does not link $(basename "$class")"
done
shopt -u nullglob

# No page of the C interface shows a storage class: the functions that headers define
# read as they are called (ULMORA_SQL_INLINE is left out of the reference). The C++
# classes' static members are static.
for p in "$man3"/sql_*.3* "$man3"/gen_*.3*; do
  text=$(MANWIDTH=200 man -l "$p" 2>/dev/null)
  if grep -qE '^ +static ' <<<"$text"; then fail "$(basename "$p") shows a storage class"; fi
done

# The records and the groups of codes.
for record in $(sed -nE 's/^typedef struct ([a-z_]+) \{.*/\1/p' "${headers[@]}" 2>/dev/null); do
  p=$(page "$record")
  [ -n "$p" ] && render "$p" >/dev/null || fail "no page for the record $record"
done
for group in $(sed -nE 's/.*@defgroup ([a-z_]+) .*/\1/p' "${headers[@]}" 2>/dev/null); do
  p=$(page "$group")
  [ -n "$p" ] && render "$p" >/dev/null || fail "no page for the group $group"
done

# Every page's NAME line as mandb reads it for whatis and apropos (lexgrog, which
# lintian runs too): doxygen's own pages of the C++ layer's templates included.
while read -r line; do
  fail "lexgrog cannot read the NAME line: $line"
done < <(lexgrog "$man3"/*.3* 2>&1 | grep -v ': "' || true)

# The links of the HTML main page lead to pages that are there.
for target in $(grep -oE 'href="[a-z_0-9]+\.html' "$html/index.html" | sed 's/^href="//' | sort -u); do
  [ -f "$html/$target" ] || fail "index.html links $target, which is missing"
done

# Installed: the pages under share/man/man3 and the HTML under share/doc/UlmoraSQL/html.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --config "$config" --prefix "$work" >/dev/null
[ -f "$work/share/doc/UlmoraSQL/html/index.html" ] || fail "the HTML reference is not installed"
page=$(MANPATH=$work/share/man man -w 3 sql__utils_add_str 2>/dev/null) || true
[[ $page == "$work/share/man/man3/sql__utils_add_str.3"?(.gz) ]] ||
  fail "man 3 sql__utils_add_str finds '$page', not the installed page"
MANPATH=$work/share/man MANWIDTH=80 man 3 sql__utils_add_str 2>/dev/null |
  grep -q 'sql__utils_add_str - ' || fail "man 3 sql__utils_add_str shows no page"

[ "$failures" -eq 0 ] || exit 1
echo "check-reference: $functions exported and $defined header functions, each with its page"
