#!/usr/bin/env bash
# Sets up, builds and runs every test (in parallel, each in a private
# environment of its own), then the whole test binary once more in a single
# process in shuffled order, so a test that depends on another's leftovers or
# on running alone is caught. Extra arguments go to ctest, e.g. -L naming.
# TYPOSCOPE_TEST_SEED=N repeats the shuffled order of an earlier run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
if [ "$#" -eq 0 ]; then
  seed="${TYPOSCOPE_TEST_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}"
  echo "All tests in one process, shuffled with seed $seed (TYPOSCOPE_TEST_SEED=$seed bash scripts/test.sh repeats it)"
  tests/typoscope_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
fi
(cd .. && bash scripts/sanitize.sh "$@") # the same suite under ASan + UBSan, in build-asan/
