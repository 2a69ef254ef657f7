# Sourced by scripts/test.sh: run_ctest ARGS... runs ctest with ARGS outside a test
# preset (the memcheck stage's dashboard run), CTEST_PARALLEL_LEVEL tests at once
# (default: as many as the machine has processors; a race between tests shows where
# it is introduced), and fails when it finds no test. When the test command keeps the
# score (ULMORA_RESULTS names a folder), the run writes its JUnit file there, and the
# stage counts the test cases of those files.
#   source scripts/ctest.sh && run_ctest --test-dir build-release -T memcheck
# run_ctest --norandom ARGS... runs it without address-space randomisation: see
# norandom.

# norandom COMMAND... runs the command without address-space randomisation where
# setarch can turn it off, and as it is elsewhere. ThreadSanitizer and libFuzzer's
# sanitizers map fixed shadow memory, which the randomisation of some kernels gets in
# the way of; Wine, with it, now and then cannot map a process's shared user data
# page and does not start the program (cmake/wine.cmake does the same for CTest).
norandom() {
  local arch
  arch=$(uname -m)
  if setarch "$arch" -R true 2>/dev/null; then setarch "$arch" -R "$@"; else "$@"; fi
}

run_ctest() {
  local launcher=() junit=()
  if [ "${1:-}" = --norandom ]; then
    shift
    launcher=(norandom)
  fi
  if [ -n "${ULMORA_RESULTS:-}" ]; then
    junit=(--output-junit "$(mktemp -p "$ULMORA_RESULTS" ctest-XXXXXX.xml)")
  fi
  "${launcher[@]}" ctest -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --no-tests=error "${junit[@]}" "$@"
}
