#!/usr/bin/env bash
# The Debian packages of a build tree, used as a user uses them: lintian finds no
# error or warning; each package holds its part (the modules; what a program is
# built with; the documentation); dpkg installs them, the quick start and a program
# that fills result sets by hand build against the installed files with pkg-config
# and with find_package alone (no prefix, no run path) and run, as do the examples
# from the documentation's folder; the guides' links resolve there; dpkg removes
# them again, every file with them.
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
doc=$(find "$debs" -maxdepth 1 -name "ulmora-sql-doc_${version}_all.deb")
[ -n "$runtime" ] && [ -n "$dev" ] && [ -n "$doc" ] ||
  fail "no packages of $version in $debs (run cpack first)"
[ "$(id -u)" -eq 0 ] || fail "needs root, for dpkg and a mount namespace"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lintian: no error and no warning, beyond what the packages' overrides explain; its
# notes shown.
out=$(lintian --fail-on error,warning "$runtime" "$dev" "$doc" 2>&1) ||
  fail "lintian: $(grep -v '^running with root' <<<"$out")"
grep -v '^running with root' <<<"$out" | sed 's/^/check-debs: lintian: /' || true
echo "check-debs: no error or warning from lintian"

# What each package holds and needs: dpkg-shlibdeps' libc for the modules; the
# development package the modules of its own version.
# Each package's paths, read once into a file: grep -q in a pipe would end the
# listing early, which pipefail counts as a failure. Names may hold blanks.
# A link is listed as its path, the target left out.
runtime_list=$work/runtime.list dev_list=$work/dev.list doc_list=$work/doc.list
listing() { dpkg-deb -c "$1" | sed -E 's|^([^ ]+ +){5}\./|/|; s| -> .*$||' >"$2"; }
listing "$runtime" "$runtime_list"
listing "$dev" "$dev_list"
listing "$doc" "$doc_list"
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
[ "$(field "$dev" Suggests)" = "libsqlite3-dev, libpq-dev, ulmora-sql-doc" ] ||
  fail "ulmora-sql-dev suggests '$(field "$dev" Suggests)'"
# The documentation, laid out as Debian lays it out, for every architecture; its
# HTML's jQuery is Debian's (a relative link into libjs-jquery's files); the manual
# pages stay with the development files.
docdir=/usr/share/doc/ulmora-sql-doc
[ "$(field "$doc" Architecture) $(field "$doc" Section) $(field "$doc" Depends)" = \
  "all doc libjs-jquery" ] ||
  fail "ulmora-sql-doc is '$(field "$doc" Architecture) $(field "$doc" Section) $(field "$doc" Depends)'"
wanted=(copyright changelog.gz CHANGELOG.md examples/CMakeLists.txt examples/sql_example.c
  examples/sql_example.cpp examples/expected_output.txt)
for guide in "$src"/docs/*.md; do wanted+=("guides/$(basename "$guide")"); done
! command -v doxygen >/dev/null || wanted+=(html/index.html html/jquery.js)
for f in "${wanted[@]}"; do
  grep -qxF "$docdir/$f" "$doc_list" || fail "ulmora-sql-doc lacks $docdir/$f"
done
! grep -v -e "^$docdir/" -e '^/usr/share/doc-base/ulmora-sql-doc$' "$doc_list" | grep -v '/$' ||
  fail "ulmora-sql-doc holds files outside its documentation directory"
if grep -qxF "$docdir/html/jquery.js" "$doc_list"; then
  grep -qF "./usr/share/doc/ulmora-sql-doc/html/jquery.js -> ../../../javascript/jquery/jquery.js" \
    <<<"$(dpkg-deb -c "$doc")" ||
    fail "the HTML's jquery.js is not a link to libjs-jquery's: $(dpkg-deb -c "$doc" | grep jquery)"
fi
! grep -e '^/usr/share/man/' -e '\.gz$' "$doc_list" | grep -vxF "$docdir/changelog.gz" ||
  fail "ulmora-sql-doc holds manual pages or compressed files"
! grep -h "^$docdir/" "$runtime_list" "$dev_list" || fail "another package holds the documentation"
# Together they hold every file of a whole install but those of its notices
# component (the licence, which each package has as Debian's copyright file); the
# manual pages compressed, jQuery a link.
installed() { # file list, install arguments...
  local list=$1
  shift
  DESTDIR=$work/$list cmake --install "$build" --prefix /usr "$@" >/dev/null
  (cd "$work/$list" && find . -type f | sed 's|^\.||' | sort) >"$work/$list.files"
}
installed whole
installed notices --component notices
comm -23 "$work/whole.files" "$work/notices.files" >"$work/wanted.files"
cat "$runtime_list" "$dev_list" "$doc_list" | grep -v -e '/$' -e '^/usr/share/lintian/' \
  -e '^/usr/share/doc-base/' -e '^/usr/share/doc/ulmora-sql[a-z-]*/\(copyright\|changelog\.gz\)$' |
  sed 's|^\(/usr/share/man/.*\)\.gz$|\1|' | sort >"$work/debs.files"
diff "$work/wanted.files" "$work/debs.files" >&2 ||
  fail "the packages do not hold the files of a whole install (<: install only, >: packages only)"

cp -r "$src/test/consumer" "$work/src"
# The machine's own state of the packages and their files, compared afterwards.
state() {
  dpkg-query -W -f='${Package} ${Status}\n' ulmora-sql ulmora-sql-dev ulmora-sql-doc 2>/dev/null || true
  ls -d /usr/include/ulmora /usr/lib/*/Ulmora.* /usr/share/doc/ulmora-sql-doc 2>/dev/null || true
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

  dpkg -i "$runtime" "$dev" "$doc" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
  dpkg -L ulmora-sql ulmora-sql-dev ulmora-sql-doc | sort -u >"$work/files"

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

  # The documentation where it is installed: jQuery found through its link, the
  # guides' links resolved, the examples built from their folder and run.
  [ ! -L "$docdir/html/jquery.js" ] || [ -f "$docdir/html/jquery.js" ] ||
    fail "$docdir/html/jquery.js leads nowhere"
  bash "$src/test/install/check_docs.sh" links "$docdir/guides"
  bash "$src/test/install/check_docs.sh" examples "$docdir/examples" "" ||
    [ $? -eq 77 ] || fail "the installed examples failed"

  # Removed, the packages leave none of their files behind.
  dpkg --purge ulmora-sql-doc ulmora-sql-dev ulmora-sql >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
  while read -r f; do
    [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after the removal"
  done <"$work/files"
  echo "check-debs: installed, used and removed again"
}
export -f in_namespace fail
export debs runtime dev doc docdir work version src
unshare --mount --propagation private bash -euo pipefail -c in_namespace
[ "$(state)" = "$before" ] || fail "the machine's packages changed: $(state)"
echo "check-debs: the machine is as it was"
