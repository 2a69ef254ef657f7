#!/usr/bin/env bash
# Builds the library with a multi-configuration generator (Ninja Multi-Config), Debug
# and Release in one build tree, and checks that the flavour follows the
# configuration: dbg for Debug, opt for Release, in the module files and their own
# names, the definition files, the pkg-config files and the config package. Runs the
# test suite of both configurations, installs both into one prefix and builds the
# consumer against it in each configuration.
# Usage: scripts/test-multiconfig.sh [toolchain-file [build-dir]]; with the MinGW-w64
# toolchain file it is the Windows cross build, whose tests run under Wine (the
# caller, the win64-multiconfig stage of scripts/test.sh, keeps Wine's server running).
set -euo pipefail
cd "$(dirname "$0")/.."
toolchain=${1:-}
build=${2:-build-multi}
jobs=$(nproc 2>/dev/null || echo 2)
fail() { echo "test-multiconfig: $*" >&2; exit 1; }
command -v ninja >/dev/null || fail "needs ninja (Debian: ninja-build)"

args=()
platform=linux64
if [ -n "$toolchain" ]; then
  args+=(-DCMAKE_TOOLCHAIN_FILE="$(realpath "$toolchain")")
  platform=win64
  # The Wine prefix whose server the caller keeps running.
  [ -z "${WINEPREFIX:-}" ] || args+=(-DULMORA_WINEPREFIX="$WINEPREFIX")
fi
cmake -S . -B "$build" -G "Ninja Multi-Config" -DCMAKE_CONFIGURATION_TYPES="Debug;Release" \
  -DULMORA_BENCH=OFF "${args[@]}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# The module's own name, as the loader knows it: the soname, or the DLL's export name.
own_name() {
  if [ $platform = win64 ]; then
    x86_64-w64-mingw32-objdump -p "$1" | awk '/^Name / { print $3; exit }'
  else
    objdump -p "$1" | awk '$1 == "SONAME" { print $2 }'
  fi
}
# The modules a program or module is linked with.
linked() {
  if [ $platform = win64 ]; then
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'
  else
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
  fi
}

for config in Debug Release; do
  flavour=opt
  [ $config = Debug ] && flavour=dbg
  other=dbg
  [ $flavour = dbg ] && other=opt
  echo "== $config: the $flavour flavour"
  cmake --build "$build" --config $config -j "$jobs"
  if [ $platform = win64 ]; then dir=$build/bin/$config ext=dll; else dir=$build/lib/$config ext=so; fi
  for m in SQL GenLowLevel; do
    file=$dir/Ulmora.$platform.$flavour.$m.$ext
    [ -f "$file" ] || fail "$config built no $(basename "$file"): $(ls "$dir")"
    [ "$(own_name "$file")" = "$(basename "$file")" ] ||
      fail "$file calls itself '$(own_name "$file")'"
  done
  sql=$dir/Ulmora.$platform.$flavour.SQL.$ext
  if [ $platform = win64 ]; then
    grep -qx "LIBRARY \"Ulmora.win64.$flavour.SQL.dll\"" "$build/sql_exports.$flavour.def" ||
      fail "the $flavour definition file names another DLL"
    # The delay-load descriptor names the services DLL of the same flavour.
    grep -qa "Ulmora.win64.$flavour.GenLowLevel.dll" "$sql" &&
      ! grep -qa "Ulmora.win64.$other.GenLowLevel.dll" "$sql" ||
      fail "$sql does not delay-load the $flavour services DLL"
  else
    linked "$sql" | grep -qx "Ulmora.linux64.$flavour.GenLowLevel.so" ||
      fail "$sql is not linked with the $flavour services module"
  fi
  # The ABI description is of the optimised module: a Debug run leaves its check out.
  skip=()
  [ $config = Debug ] && skip=(-E '^sql_abi$')
  ctest --test-dir "$build" -C $config "${skip[@]}" --output-on-failure

  # Installed after the other configuration into the same prefix: both flavours are
  # there, and the pkg-config files describe the one installed last.
  cmake --install "$build" --config $config --prefix "$prefix" >/dev/null
  for m in SQL GenLowLevel; do
    pc=$(find "$prefix" -name "ulmora-$(echo $m | tr A-Z a-z).pc")
    grep -q -- "-l:Ulmora.$platform.$flavour.$m" "$pc" ||
      fail "the pkg-config file of $m after $config: $(grep Libs "$pc")"
  done
  targets=$(find "$prefix" -name "UlmoraSQLTargets-$(echo $config | tr A-Z a-z).cmake")
  grep -q "Ulmora.$platform.$flavour.SQL.$ext" "$targets" || fail "the config package has no $flavour module for $config"
done

# The consumer against the prefix with both flavours, in each configuration: it links
# the module of its own configuration's flavour, and the config package names it.
for config in Debug Release; do
  flavour=opt
  [ $config = Debug ] && flavour=dbg
  # The package's own folder: a cross build searches for packages in its target's root.
  cmake -S test/consumer -B "$work/consumer-$config" -DCMAKE_BUILD_TYPE=$config \
    -DUlmoraSQL_DIR="$(dirname "$targets")" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    "${args[@]}" >/dev/null
  cmake --build "$work/consumer-$config" >/dev/null
  exe=$(find "$work/consumer-$config" -maxdepth 1 -name 'consumer' -o -maxdepth 1 -name 'consumer.exe')
  linked "$exe" | grep -q "^Ulmora.$platform.$flavour.SQL" || fail "the $config consumer links $(linked "$exe")"
  name=$(cat "$work/consumer-$config/module-name-$config.txt")
  [ "$name" = "Ulmora.$platform.$flavour.SQL" ] || fail "the config package names '$name' for $config"
  echo "test-multiconfig: the $config consumer links Ulmora.$platform.$flavour.SQL"
done
