#!/bin/sh
# Builds the Debian package of a build tree and unpacks it, and installs the
# same tree under an unusual prefix, for package_test:
#   OUT/pollark_<version>_<arch>.deb, OUT/root (dpkg-deb -x), OUT/prefix
# Without cpack or dpkg-deb it leaves OUT/missing naming the tool, and the
# tests skip.
set -e
BUILD=$1
OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT"
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool" >"$OUT/missing"
    echo "package test skipped: $tool is not installed (tools/deps.sh installs it)"
    exit 0
  fi
done
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$OUT/cpack" >"$OUT/cpack.log" 2>&1 ||
  { cat "$OUT/cpack.log"; exit 1; }
mv "$OUT"/cpack/*.deb "$OUT/"
dpkg-deb -x "$OUT"/*.deb "$OUT/root"
cmake --install "$BUILD" --prefix "$OUT/prefix/opt/pollark" >"$OUT/install.log" 2>&1 ||
  { cat "$OUT/install.log"; exit 1; }
