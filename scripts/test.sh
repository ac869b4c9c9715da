#!/usr/bin/env bash
# Sets up, builds and runs every test (in parallel, each in a private
# environment of its own). Extra arguments go to ctest, e.g. -L naming.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
(cd .. && bash scripts/sanitize.sh "$@") # the same suite under ASan + UBSan, in build-asan/
