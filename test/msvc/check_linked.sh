#!/usr/bin/env bash
# A program under the MSVC rules linked by lld-link against one installed .lib of a
# Windows tree alone (beside the C runtime and kernel32), run under Wine beside the
# tree's DLLs, says its answer: the import libraries of either toolchain serve an
# MSVC program. With test/msvc/standin_log.c, the stand-in's log heard by a program
# of the Universal C runtime, whichever C runtime the tree's stand-in has.
# Usage: test/msvc/check_linked.sh <clang-cl> <lld-link> <build tree> <configuration>
#   <SQL|GenLowLevel> <source> <answer>
set -euo pipefail
CLANG_CL=$1 LLD_LINK=$2 tree=$3 config=$4 module=$5 source=$6 want=$7
# shellcheck source=test/msvc/program.sh
source "$(dirname "$0")/program.sh"
fail() { echo "msvc: $*" >&2; exit 1; }
flavour=opt
[ "$config" != Debug ] || flavour=dbg

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$tree" --config "$config" --prefix "$prefix" >/dev/null
lib=$prefix/lib/Ulmora.win64.$flavour.$module.lib
[ -f "$lib" ] || fail "the $config install of $(basename "$tree") holds no $(basename "$lib")"
mkdir "$work/app"
msvc_program "$work/app/program.exe" "$lib" "$source" -I"$prefix/include/ulmora"
cp "$prefix"/bin/*.dll "$work/app/"
answer=$(answer_of "$work/app/program.exe") ||
  fail "$(basename "$source") failed: $answer $(cat "$work/app/stderr")"
[ "$answer" = "$want" ] || fail "$(basename "$source") said: $answer $(cat "$work/app/stderr")"
echo "msvc: $(basename "$source"), linked against $(basename "$lib") of $(basename "$tree") alone, said $want"
