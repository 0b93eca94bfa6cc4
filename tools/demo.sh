#!/bin/sh
# Builds everything, prepares a demo node in build/demo and starts the door
# there as a local call in this terminal.
set -e
cd "$(dirname "$0")/.."
./tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
if [ -x build/bin/pldemo ]; then
  build/bin/pldemo build/demo
else
  mkdir -p build/demo
fi
cd build/demo
exec ../bin/plark -P./ -N1
