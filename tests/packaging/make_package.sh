#!/usr/bin/env bash
# Makes the build's package with CPack (cmake/packaging.cmake: a Debian package on Linux, a ZIP
# on Windows) into a folder of its own, emptied first, for the tests that install or unpack it.
# Usage: make_package.sh CPACK BUILD_DIR OUT_DIR
set -euo pipefail
cpack="$1"
build="$2"
out="$3"
rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
rm -rf "$out/_CPack_Packages"
ls "$out"
