# shellcheck shell=bash
# Sourced by the checks of this folder: msvc_program builds a C or C++ program under
# the MSVC rules, in a folder of its own, as the clang-cl toolchain file builds the
# DLLs: compiled by clang-cl with start.c as its start-up code (this machine has no
# Visual C++ runtime), linked by lld-link with the Universal C runtime and kernel32
# (MinGW-w64's import libraries) and the stack probe of libgcc.
#   CLANG_CL=... LLD_LINK=... msvc_program EXE "LINK INPUTS" SOURCE CLANG-CL-OPTIONS...
mingw=/usr/x86_64-w64-mingw32

msvc_program() {
  local exe=$1 inputs=$2 source=$3 out
  shift 3
  out=$(dirname "$exe")
  # The files after --: clang-cl takes a bare path that starts with / for an option.
  "$CLANG_CL" --target=x86_64-pc-windows-msvc -imsvc "$mingw/include" -fgnuc-version=4.2.1 \
    -D_UCRT -D__USE_MINGW_ANSI_STDIO=0 /GS- /W4 /WX /O2 /nologo "$@" /Fo"$out/" /c -- \
    "$(dirname "${BASH_SOURCE[0]}")/start.c" "$source" >/dev/null
  # shellcheck disable=SC2086 # the link inputs are words
  "$LLD_LINK" /nologo /nodefaultlib /subsystem:console /out:"$exe" "$out"/*.obj $inputs \
    "$mingw/lib/libmingwex.a" "$mingw/lib/libucrt.a" "$mingw/lib/libkernel32.a" \
    "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)" /alternatename:__chkstk=___chkstk_ms
}

# The answer of a program run under Wine from its folder, carriage returns dropped;
# its standard error goes to stderr in that folder.
answer_of() {
  (cd "$(dirname "$1")" && wine "$(basename "$1")" </dev/null 2>stderr | tr -d '\r')
}
