#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test both builds.
set -euo pipefail
need=()
command -v g++ >/dev/null || need+=(g++)
# The library and tests build with Clang 14: its register-returning convention carries the
# four-sample results.
command -v clang++-14 >/dev/null || need+=(clang-14)
command -v cmake >/dev/null || need+=(cmake)
command -v objdump >/dev/null || need+=(binutils)
probe=$(mktemp -d)
echo 'int main() { return 0; }' > "$probe/probe.cpp"
clang++-14 -m32 "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null || need+=(g++-multilib)
rm -rf "$probe"
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi
