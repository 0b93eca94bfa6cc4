#!/bin/sh
# Builds with warnings as errors and runs every test three times: the
# everyday build with the benchmarks, a Release build (-O3, where GCC warns
# differently), and under AddressSanitizer and UBSan.
set -e
cd "$(dirname "$0")/.."
./tools/deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLLARK_WERROR=ON -DBUILD_TESTING=ON \
  -DPOLLARK_BENCH=ON >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPOLLARK_WERROR=ON -DBUILD_TESTING=ON \
  -DPOLLARK_BENCH=OFF >/dev/null
cmake --build build-release -j "$JOBS"
(cd build-release && ctest --output-on-failure -j "$JOBS")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPOLLARK_WERROR=ON -DPOLLARK_SANITIZE=ON \
  -DBUILD_TESTING=ON -DPOLLARK_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$JOBS")
