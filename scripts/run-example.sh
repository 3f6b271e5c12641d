#!/usr/bin/env bash
# Builds both builds and runs the example host of each: it loads the library, picks this
# processor's tier, reads through each calling shape it shows and prints the expected value
# beside the value read; it fails if any value differs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for build in x64 x86; do
  cmake --preset "$build" >/dev/null
  cmake --build --preset "$build" --target example_host
  echo "== $build"
  "./build/$build/examples/example_host"
done
