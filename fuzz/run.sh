#!/bin/sh
# Builds sheet_fuzzer with clang-14 (libFuzzer, ASan, UBSan) and runs it.
#   fuzz/run.sh SECONDS [WORKERS]     fuzz for that long on that many processes (default 4)
#   fuzz/run.sh replay FILE...        run the fuzzer once on each file, e.g. a crash
# The growing corpus is kept in build-fuzz/corpus, starting from fuzz/seeds; anything that
# crashes, leaks or hangs is saved in build-fuzz/artifacts/.
set -eu
cd "$(dirname "$0")/.."
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSAROW_FUZZ=ON -DTESSAROW_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j 6 --target sheet_fuzzer
fuzzer=build-fuzz/fuzz/sheet_fuzzer

if [ "${1:-}" = replay ]; then
  shift
  exec "$fuzzer" -rss_limit_mb=2560 "$@"
fi

seconds=${1:?usage: fuzz/run.sh SECONDS [WORKERS] | fuzz/run.sh replay FILE...}
workers=${2:-4}
mkdir -p build-fuzz/corpus build-fuzz/artifacts
# Fork mode sums executions and coverage over all workers; findings are saved, not fatal,
# so one run collects them all. 2.5 GB leaves room for the largest sheet accepted (1 GiB)
# plus its canvas.
exec "$fuzzer" -fork="$workers" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
  -malloc_limit_mb=2560 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -dict=fuzz/image.dict -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 \
  build-fuzz/corpus fuzz/seeds
