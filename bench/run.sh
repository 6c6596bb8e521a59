#!/bin/sh
# Builds Tessarow and the benchmark programs in build-bench/ (Release) and runs the benchmark.
#   bench/run.sh [--quick] [--reps N] [--corpora batch,big,huge,lpc,palette,collection,update] [--csv FILE]
#   bench/run.sh --memory [--skip-giant]
#   bench/run.sh --collection [--reps N] [--build OTHER_BUILD]...
# Prints the table of medians; the CSV lands in build-bench/ unless --csv says otherwise.
# --memory prints the peak memory of big batches and of the largest sheets instead;
# --collection the whole-collection runs beside the Pillow pool that keeps palettes, with
# each other build given run in turn with this one.
set -eu
cd "$(dirname "$0")/.."

# The peers measured against, and the virtual display for the window's cost. They are needed
# by the benchmark alone, so CI does not install them: here they are installed when missing
# and we are root; otherwise their columns are skipped with a note.
bench_packages="imagemagick python3-pil xvfb xauth"
missing=
for p in $bench_packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing:$missing" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "not root, so not installing:$missing (their columns are skipped)" >&2
  fi
fi

jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null

# Debian's interpreter, which sees the python3-pil package even when another python3 comes first.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
if [ "${1:-}" = "--memory" ]; then
  shift
  exec "$python" bench/memory.py --build build-bench "$@"
fi
if [ "${1:-}" = "--collection" ]; then
  shift
  exec "$python" bench/collection.py --build build-bench "$@"
fi
exec "$python" bench/run.py --build build-bench "$@"
