#!/bin/sh
# Builds the door, the setup with its help file and the demo node maker
# (nothing else), prepares a demo node in build/demo and starts the door
# there as a local call in this terminal.
set -e
cd "$(dirname "$0")/.."
./tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target plark plsetup plsetup_help pldemo
build/bin/pldemo build/demo
cd build/demo
exec ../bin/plark -P./ -N1
