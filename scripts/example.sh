#!/usr/bin/env bash
# Builds the example program (Release, without the test suite) and runs it against
# SQLite: with no arguments its demonstration, otherwise the arguments given, as in
# `bash scripts/example.sh --where 'city=Berlin'`. Installs what the build needs
# when it is missing (Debian packages; needs root or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-example -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-example -j "$jobs" --target sql_example >/dev/null
exec build-example/bin/sql_example "$@"
