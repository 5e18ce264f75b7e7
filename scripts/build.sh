#!/usr/bin/env bash
# Configures and builds one variant: scripts/build.sh release|asan
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
case "$variant" in
  release) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    extra=(-DCMAKE_BUILD_TYPE=Debug -DBELVANE_SANITIZE=ON -DBELVANE_BENCH=OFF) ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
cmake -S . -B "build/$variant" -G Ninja -DBELVANE_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "build/$variant" -j "${BELVANE_JOBS:-$(nproc)}"
