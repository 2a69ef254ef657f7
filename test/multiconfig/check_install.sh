#!/usr/bin/env bash
# A tree of a multi-configuration generator, both configurations installed into one
# prefix, this one last: both flavours are there, the pkg-config files describe the
# one installed last, the config package names each configuration's module, and a
# consumer built in this configuration links the module of its flavour. CTest runs
# it (label multiconfig) in each configuration; both must have been built.
# Usage: test/multiconfig/check_install.sh <build-dir> <configuration> <platform>
#   <objdump> [toolchain file]
set -euo pipefail
build=$1 config=$2 platform=$3 objdump=$4 toolchain=${5:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "multiconfig: $*" >&2; exit 1; }
flavour() { if [ "$1" = Debug ]; then echo dbg; else echo opt; fi; }
other=Debug
[ "$config" = Debug ] && other=Release
ext=so
[ "$platform" = win64 ] && ext=dll

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
for c in "$other" "$config"; do
  cmake --install "$build" --config "$c" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "$c does not install (build it first): $(cat "$work/install.log")"
  for m in SQL GenLowLevel; do
    pc=$(find "$prefix" -name "ulmora-$(echo $m | tr A-Z a-z).pc")
    grep -q -- "-l:Ulmora.$platform.$(flavour "$c").$m" "$pc" ||
      fail "the pkg-config file of $m after $c: $(grep Libs "$pc")"
  done
  targets=$(find "$prefix" -name "UlmoraSQLTargets-$(echo "$c" | tr A-Z a-z).cmake")
  grep -q "Ulmora.$platform.$(flavour "$c").SQL.$ext" "$targets" ||
    fail "the config package has no $(flavour "$c") module for $c"
done

# A consumer against the prefix with both flavours, built in configuration $1: it
# links the module of that configuration's flavour, and the config package names it.
# The prefix is all it is given, in a cross build too.
args=()
[ -z "$toolchain" ] || args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
consumer_links() {
  local c=$1 out=$work/consumer-$1 exe linked want name
  cmake -S "$src/test/consumer" -B "$out" -DCMAKE_BUILD_TYPE="$c" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    "${args[@]}" >/dev/null
  cmake --build "$out" --target consumer >/dev/null
  # On Windows each program has a folder of its own.
  exe=$(find "$out" -maxdepth 2 -type f \( -name consumer -o -name consumer.exe \))
  want=Ulmora.$platform.$(flavour "$c").SQL
  if [ "$platform" = win64 ]; then
    linked=$("$objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p')
  else
    linked=$("$objdump" -p "$exe" | awk '$1 == "NEEDED" { print $2 }')
  fi
  grep -q "^$want" <<<"$linked" || fail "the $c consumer links $linked"
  name=$(cat "$out/module-name-$c.txt")
  [ "$name" = "$want" ] || fail "the config package names '$name' for $c"
  echo "multiconfig: the $c consumer links $want, beside the other flavour"
}
consumer_links "$config"
# The configurations that no tree here installs take the optimised flavour, as the
# config package names it, not the first one installed.
[ "$config" = Debug ] || for c in RelWithDebInfo MinSizeRel; do consumer_links $c; done
