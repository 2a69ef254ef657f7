#!/usr/bin/env bash
# Builds the library and runs its whole test suite on Linux, then on 64-bit Windows
# under Wine (scripts/test-windows.sh). Installs what the builds need when it is
# missing (Debian packages; needs root or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The example programs and their tests: SQLite, libpq and a PostgreSQL server.
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
[ -f /usr/include/postgresql/libpq-fe.h ] || need+=(libpq-dev)
ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || need+=(postgresql)
[ -f /usr/include/sqlext.h ] || need+=(unixodbc-dev) # the header beside the database headers
command -v abidiff >/dev/null || need+=(abigail-tools) # the ABI check
command -v ninja >/dev/null || need+=(ninja-build) # the multi-configuration build
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure
# The ABI check ran: the binary interface matches its stored description.
ctest --test-dir build -L abi --no-tests=error --output-on-failure
bash scripts/test-install.sh build
bash scripts/test-multiconfig.sh
bash scripts/test-reliability.sh

# Then the same suite on 64-bit Windows: a MinGW-w64 cross build, run under Wine.
bash scripts/test-windows.sh
