#!/usr/bin/env bash
# Builds both builds and runs every test of each. The x86-64 build runs first; the 32-bit build's
# tests then compare their results with the records the x86-64 run left (cross-build checks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
rm -rf build/x64/cross-build build/x86/cross-build
status=0
for build in x64 x86; do
  cmake --preset "$build" >/dev/null
  cmake --build --preset "$build"
  echo "== tests of the $build build"
  ctest --preset "$build" || status=1
done
exit $status
