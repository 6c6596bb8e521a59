#!/bin/sh
# Installs the Debian packages Tessarow needs to build and test, if any is missing.
set -eu
packages="build-essential cmake pkg-config libstb-dev libsdl2-dev libx11-dev libxau-dev libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils groff-base valgrind clang-14 libclang-rt-14-dev"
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
