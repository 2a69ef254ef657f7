#!/usr/bin/env bash
# Builds the example program (Release, without the test suite) and runs it: against
# SQLite in memory, or with --postgres against a throwaway PostgreSQL server that
# examples/with_postgres.sh starts and removes. Further arguments go to the program
# ([TABLE [CITY]]), as in `bash scripts/example.sh --postgres trips paris`; --help
# (or -h) prints the usage line and does nothing else.
# Installs what the build needs when it is missing (Debian packages; needs root or
# sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

target=sql_example
if [ "${1:-}" = "--postgres" ]; then
  target=sql_example_postgres
  shift
fi
case "${1:-}" in
-h | --help)
  echo "usage: bash scripts/example.sh [--postgres] [TABLE [CITY]]"
  exit 0
  ;;
esac

source scripts/packages.sh
need_packages cmake g++ make libsqlite3-dev
if [ $target = sql_example_postgres ]; then need_packages libpq-dev postgresql; fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
cmake -S . -B build-example -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-example -j "$jobs" --target $target >/dev/null
if [ $target = sql_example_postgres ]; then
  exec bash examples/with_postgres.sh build-example/bin/$target "$@"
fi
exec build-example/bin/$target "$@"
