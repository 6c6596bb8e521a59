#!/bin/sh
# Installs the Debian packages Tessarow needs, if any is missing: those to build it, run it
# and read its man page, and with --test also those its tests and benchmarks need
# (tools/run-tests.sh asks for them), among them Pixi from npm, at the versions
# tests/pixi/package-lock.json pins, in build/node: the test reader of --data files.
# With --test also Phaser 3, Pixi 8 and puppeteer-core from npm, as tests/engines/package-lock.json
# pins them, in build/engines, with Debian's chromium: the browser readers of --data files.
#   install-deps.sh [--test]
set -eu
packages="build-essential cmake pkg-config libstb-dev libsdl2-dev libdeflate-dev libx11-dev libxau-dev man-db"
test_packages="libgtest-dev libbenchmark-dev xvfb xauth x11-utils groff-base valgrind clang-14
  libclang-rt-14-dev acl attr libpng-dev zlib1g-dev openbox twm zsh chromium python3-pil"
case "${1:-}" in
  --test) packages="$packages $test_packages" ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
missing=
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Node may come from elsewhere than Debian, with its own npm.
[ "${1:-}" = --test ] && ! command -v npm >/dev/null && missing="$missing nodejs npm"
if [ -n "$missing" ]; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing:$missing"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# The test readers of --data files from npm, exactly as locked (npm ci checks every package
# against the lock's hashes), with no install scripts run: Pixi 7 in build/node, and Phaser 3,
# Pixi 8 and puppeteer-core in build/engines. Without a way to npm's registry their tests
# skip, saying so.
root="$(cd "$(dirname "$0")/.." && pwd)"
# install_locked FROM TO WHAT: the packages tests/FROM locks, into build/TO.
install_locked() {
  from="$root/tests/$1" to="$root/build/$2"
  cmp -s "$from/package-lock.json" "$to/package-lock.json" 2>/dev/null && return
  mkdir -p "$to"
  cp "$from/package.json" "$from/package-lock.json" "$to/"
  npm ci --prefix "$to" --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null ||
    { rm -f "$to/package-lock.json"; echo "install-deps.sh: cannot install $3 from npm; its test of --data files will skip" >&2; }
}
if [ "${1:-}" = --test ]; then
  install_locked pixi node "pixi.js 7"
  install_locked engines engines "Phaser and Pixi 8"
fi
