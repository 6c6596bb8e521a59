#!/bin/sh
# Builds with warnings as errors and runs every test, the end-to-end runs once more under
# valgrind, the fuzz target on its seeds, then every test again under ASan and UBSan.
# Installs the test tools first, where they are missing.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
tools/install-deps.sh --test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DTESSAROW_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
# Every run of the tool in the end-to-end tests, under valgrind: any report fails the run.
TESSAROW_TEST_WRAPPER="valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible --suppressions=$PWD/tests/support/valgrind.supp" \
  ctest --test-dir build -j "$jobs" -R '^(EndToEnd|BadInput)[.]' --output-on-failure

# The fuzz target, built with clang, on its seed corpus.
fuzz/run.sh replay fuzz/seeds/*

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTESSAROW_WERROR=ON -DTESSAROW_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
