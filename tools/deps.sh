#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# missing: the compilers and libraries, and the tools the package test uses
# (dpkg-dev and file for cpack, lintian, mandoc, man-db).
set -e
PKGS="cmake g++ clang make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev libvterm-dev ansilove dpkg-dev file lintian mandoc man-db"
MISSING=""
for p in $PKGS; do
  dpkg -s "$p" >/dev/null 2>&1 || MISSING="$MISSING $p"
done
if [ -n "$MISSING" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $MISSING
fi
