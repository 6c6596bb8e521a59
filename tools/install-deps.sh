#!/bin/sh
# Installs the Debian packages Tessarow needs, if any is missing: those to build it, run it
# and read its man page, and with --test also those its tests and benchmarks need
# (tools/run-tests.sh asks for them).
#   install-deps.sh [--test]
set -eu
packages="build-essential cmake pkg-config libstb-dev libsdl2-dev libdeflate-dev libx11-dev libxau-dev man-db"
test_packages="libgtest-dev libbenchmark-dev xvfb xauth x11-utils groff-base valgrind clang-14
  libclang-rt-14-dev acl attr libpng-dev openbox twm"
case "${1:-}" in
  --test) packages="$packages $test_packages" ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
missing=
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
