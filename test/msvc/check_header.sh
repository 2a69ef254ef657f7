#!/usr/bin/env bash
# The public headers after windows.h, sql.h and sqlext.h under the MSVC rules
# (clang-cl), warnings as errors, with their record layouts checked at run time
# under Wine: test/header/header_odbc.c as C, header_odbc.cpp as C++.
# Usage: test/msvc/check_header.sh <clang-cl> <lld-link> <source dir> <header_odbc.c|.cpp>
#   <project version>
set -euo pipefail
CLANG_CL=$1 LLD_LINK=$2 src=$3 source=$4 version=$5
# shellcheck source=test/msvc/program.sh
source "$(dirname "$0")/program.sh"
IFS=. read -r major minor patch <<<"$version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
msvc_program "$work/header.exe" "" "$src/test/header/$source" -I"$src/code/sql" \
  -I"$src/code/gen" -DHEADER_CHECK_MODE="\"MSVC $source\"" -DPROJECT_VERSION_TEXT="\"$version\"" \
  -DPROJECT_MAJOR="$major" -DPROJECT_MINOR="$minor" -DPROJECT_PATCH="$patch"
answer_of "$work/header.exe"
