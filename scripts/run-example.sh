#!/usr/bin/env bash
# Builds both builds and runs the example host of each: it loads the library, picks this
# processor's tier and prints samples read through the tables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for build in x64 x86; do
  cmake --preset "$build" >/dev/null
  cmake --build --preset "$build" --target example_host
  echo "== $build"
  "./build/$build/examples/example_host"
done
