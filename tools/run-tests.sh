#!/bin/sh
# Builds with warnings as errors and runs every test, then again under ASan and UBSan.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
tools/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DTESSAROW_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTESSAROW_WERROR=ON -DTESSAROW_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
