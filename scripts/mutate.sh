#!/usr/bin/env bash
# Mutation testing: single-point mutants of source files, each built and run against
# the CTest suite, which should kill it (a test fails).
#   bash scripts/mutate.sh [--jobs N] [--tree DIR] [--labels REGEX] FILE...
# FILE is relative to the source tree: DIR (default: this script's tree), which is
# never changed. Each of the N workers (default 4) copies DIR's tracked and untracked
# files (not build-*) into a temporary folder, configures and builds it once (the
# release preset without the benchmarks) and checks that the chosen tests pass; then,
# mutant by mutant: apply, rebuild, run the tests, revert. The tests are those of the
# labels REGEX (default the fast ones: unit, cpp, where, fuzz-replay), the slow ones
# (--slow REGEX, default the thread tests) only when the others pass; a test that
# hangs fails at --timeout seconds (default 60).
#
# Verdicts: killed (a test failed), survived, stillborn (did not build; not scored),
# unchanged (built into the same objects as the unmutated file, so equivalent in this
# build: code of another platform, or a change the optimiser removes), and listed
# equivalent (scripts/mutants/<basename>.equivalent: one line each, the mutant's id,
# then a one-line reason). Per file it prints the counts and the score, killed /
# (killed + survived), then each survivor: id, line, the mutated line. It exits 1
# when a file scores below 99%, 2 when the run itself failed.
# --list prints the mutants of the files without running them; --only ID (repeated)
# runs only those.
set -uo pipefail
exec python3 "$(dirname "$0")/mutants.py" "$@"
