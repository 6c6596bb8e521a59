#!/bin/sh
# Installs what building and running need where it is missing, builds Tessarow (without
# its tests: tools/run-tests.sh builds and runs those), and reorders the sample sheet into
# demo/.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j "$(nproc)"
mkdir -p demo
cp examples/walk-nwse.png demo/walk.png
cd demo
../build/src/tessarow NWSE 32x32 walk.png
echo "demo/walk.png now has its rows in N, E, S, W order (compare examples/walk-nesw.png)"
