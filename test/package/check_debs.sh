#!/usr/bin/env bash
# The Debian packages of a build tree, used as a user uses them: lintian finds no
# error or warning; each package holds its part (the modules; what a program is
# built with); dpkg installs both, the quick start and a program that fills result
# sets by hand build against the installed files with pkg-config and with
# find_package alone (no prefix, no run path) and run; dpkg removes them again,
# every file with them.
# The install happens in a mount namespace of its own, with /usr, /etc and /var
# overlaid by layers in memory: the machine itself is left as it was, and two runs
# at once do not meet. Needs root (CI is root), as dpkg does.
# Usage: test/package/check_debs.sh <build tree> <version> (its .deb files in packages/)
set -euo pipefail
build=$(cd "$1" && pwd)
debs=$build/packages
version=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check-debs: $*" >&2; exit 1; }
runtime=$(find "$debs" -maxdepth 1 -name "ulmora-sql_${version}_*.deb")
dev=$(find "$debs" -maxdepth 1 -name "ulmora-sql-dev_${version}_*.deb")
[ -n "$runtime" ] && [ -n "$dev" ] || fail "no packages of $version in $debs (run cpack first)"
[ "$(id -u)" -eq 0 ] || fail "needs root, for dpkg and a mount namespace"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lintian: no error and no warning, beyond what the packages' overrides explain; its
# notes shown.
out=$(lintian --fail-on error,warning "$runtime" "$dev" 2>&1) ||
  fail "lintian: $(grep -v '^running with root' <<<"$out")"
grep -v '^running with root' <<<"$out" | sed 's/^/check-debs: lintian: /' || true
echo "check-debs: no error or warning from lintian"

# What each package holds and needs: dpkg-shlibdeps' libc for the modules; the
# development package the modules of its own version.
# Each package's paths, read once into a file: grep -q in a pipe would end the
# listing early, which pipefail counts as a failure. Names may hold blanks.
runtime_list=$work/runtime.list dev_list=$work/dev.list
dpkg-deb -c "$runtime" | sed -E 's|^([^ ]+ +){5}\./|/|' >"$runtime_list"
dpkg-deb -c "$dev" | sed -E 's|^([^ ]+ +){5}\./|/|' >"$dev_list"
field() { dpkg-deb -f "$1" "$2"; }
grep -qx '/usr/lib/[^/]*/Ulmora\.linux64\.opt\.SQL\.so' "$runtime_list" &&
  grep -qx '/usr/lib/[^/]*/Ulmora\.linux64\.opt\.GenLowLevel\.so' "$runtime_list" ||
  fail "ulmora-sql lacks a module: $(cat "$runtime_list")"
! grep -E '^/usr/(include|share/man)/|\.pc$|/cmake/' "$runtime_list" ||
  fail "ulmora-sql holds development files"
for f in /usr/include/ulmora/sql_utils.h /usr/include/ulmora/sql_where.h \
  /usr/include/ulmora/sql_results.h /usr/include/ulmora/sql_sqlite.h \
  /usr/include/ulmora/sql_libpq.h /usr/include/ulmora/gen_lowlevel.h \
  '/usr/lib/[^/]*/pkgconfig/ulmora-sql\.pc' '/usr/lib/[^/]*/pkgconfig/ulmora-genlowlevel\.pc' \
  '/usr/lib/[^/]*/pkgconfig/ulmora-sql-sqlite\.pc' '/usr/lib/[^/]*/pkgconfig/ulmora-sql-libpq\.pc' \
  '/usr/lib/[^/]*/cmake/UlmoraSQL/UlmoraSQLConfig\.cmake'; do
  grep -qx "$f" "$dev_list" || fail "ulmora-sql-dev lacks $f"
done
! grep '\.so$' "$dev_list" || fail "ulmora-sql-dev holds a module"
[[ $(field "$runtime" Depends) == *libc6* ]] || fail "ulmora-sql depends on '$(field "$runtime" Depends)'"
[ "$(field "$dev" Depends)" = "ulmora-sql (= $version)" ] ||
  fail "ulmora-sql-dev depends on '$(field "$dev" Depends)'"
[ "$(field "$dev" Suggests)" = "libsqlite3-dev, libpq-dev" ] ||
  fail "ulmora-sql-dev suggests '$(field "$dev" Suggests)'"
# Together they hold every file of a whole install but those of its docs component
# (the licence and the changelog, which each package has as Debian's own files); the
# manual pages compressed.
installed() { # file list, install arguments...
  local list=$1
  shift
  DESTDIR=$work/$list cmake --install "$build" --prefix /usr "$@" >/dev/null
  (cd "$work/$list" && find . -type f | sed 's|^\.||' | sort) >"$work/$list.files"
}
installed whole
installed docs --component docs
comm -23 "$work/whole.files" "$work/docs.files" >"$work/wanted.files"
cat "$runtime_list" "$dev_list" | grep -v -e '/$' -e '^/usr/share/doc/ulmora-sql' \
  -e '^/usr/share/lintian/' | sed 's|^\(/usr/share/man/.*\)\.gz$|\1|' | sort >"$work/debs.files"
diff "$work/wanted.files" "$work/debs.files" >&2 ||
  fail "the packages do not hold the files of a whole install (<: install only, >: packages only)"

cp -r "$src/test/consumer" "$work/src"
# The machine's own state of the packages and their files, compared afterwards.
state() {
  dpkg-query -W -f='${Package} ${Status}\n' ulmora-sql ulmora-sql-dev 2>/dev/null || true
  ls -d /usr/include/ulmora /usr/lib/*/Ulmora.* 2>/dev/null || true
}
before=$(state)

# In a mount namespace of its own: the layers, the install, the consumers, the removal.
in_namespace() {
  mkdir "$work/layers"
  mount -t tmpfs layers "$work/layers"
  for d in usr etc var; do
    mkdir "$work/layers/$d" "$work/layers/$d.work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/layers/$d,workdir=$work/layers/$d.work" "/$d"
  done

  dpkg -i "$runtime" "$dev" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
  dpkg -L ulmora-sql ulmora-sql-dev | sort -u >"$work/files"

  # pkg-config and the loader find everything in the system directories.
  cd "$work"
  unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR LD_LIBRARY_PATH
  for program in quickstart results; do
    cc -std=c99 -Wall -Wextra -pedantic -Werror -o "pc-$program" "src/$program.c" \
      $(pkg-config --cflags --libs ulmora-sql)
  done
  [ "$(./pc-quickstart)" = "SELECT count(*) FROM \"orders\"" ] || fail "the quick start (pkg-config) failed"
  [ "$(./pc-results)" = "results: ok" ] || fail "results (pkg-config) failed"
  echo "check-debs: the quick start and results, built with pkg-config, ok"

  # A program of another package gets its dependency on the modules' package from
  # dpkg-shlibdeps, through the modules' symbols file.
  mkdir -p app/debian
  printf "Source: app\n\nPackage: app\nArchitecture: any\n" >app/debian/control
  deps=$(cd app && dpkg-shlibdeps -O "$work/pc-results" 2>&1) || fail "dpkg-shlibdeps: $deps"
  [[ $deps == *"ulmora-sql (>= $version)"* ]] || fail "dpkg-shlibdeps gives: $deps"
  echo "check-debs: a program linking the modules depends on ulmora-sql (>= $version)"

  # find_package with no path given: the config package of the system directory.
  cmake -S src -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    >cmake.log 2>&1 || fail "configure: $(cat cmake.log)"
  grep -q "UlmoraSQL [0-9.]* from /usr/lib/" cmake.log || fail "found another package: $(cat cmake.log)"
  cmake --build build >>cmake.log 2>&1 || fail "build: $(cat cmake.log)"
  [ "$(build/quickstart)" = "SELECT count(*) FROM \"orders\"" ] || fail "the quick start (CMake) failed"
  [ "$(build/results)" = "results: ok" ] || fail "results (CMake) failed"
  GEN_LOG_FILE=$work/consumer.log build/consumer >/dev/null || fail "the consumer (CMake) failed"
  echo "check-debs: the quick start, results and the consumer, built with find_package, ok"

  # Removed, the packages leave none of their files behind.
  dpkg --purge ulmora-sql-dev ulmora-sql >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
  while read -r f; do
    [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after the removal"
  done <"$work/files"
  echo "check-debs: installed, used and removed again"
}
export -f in_namespace fail
export debs runtime dev work version
unshare --mount --propagation private bash -euo pipefail -c in_namespace
[ "$(state)" = "$before" ] || fail "the machine's packages changed: $(state)"
echo "check-debs: the machine is as it was"
