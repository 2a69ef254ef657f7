#!/usr/bin/env bash
# An MSVC-ABI tree installs the program database of each DLL beside it in a
# configuration with debug information (Debug, RelWithDebInfo), and none in one
# without (Release, MinSizeRel).
# Usage: test/msvc/check_pdbs.sh <build tree> <configuration>
set -euo pipefail
tree=$1 config=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$tree" --config "$config" --prefix "$work" >/dev/null
cd "$work/bin"
dlls=$(ls ./*.dll | sed 's|^\./||; s|\.dll$|.pdb|' | sort)
pdbs=$(ls ./*.pdb 2>/dev/null | sed 's|^\./||' | sort || true)
want=$dlls
[[ $config != Release && $config != MinSizeRel ]] || want=""
[ "$pdbs" = "$want" ] || {
  echo "msvc: $config installs the program databases '$pdbs', not '$want'" >&2
  exit 1
}
echo "msvc: $config installs the program databases '$pdbs'"
