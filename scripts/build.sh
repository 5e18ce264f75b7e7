#!/usr/bin/env bash
# Configures and builds one variant: scripts/build.sh release|asan
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
# scripts/build.sh tsan|fuzz TARGET... builds only the targets named.
variant=${1:-release}
shift || true
werror=ON
case "$variant" in
  release) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    extra=(-DCMAKE_BUILD_TYPE=Debug -DBELVANE_SANITIZE=ON -DBELVANE_BENCH=OFF) ;;
  tsan)    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBELVANE_TSAN=ON -DBELVANE_BENCH=OFF) ;;
  fuzz)    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBELVANE_FUZZ=ON -DBELVANE_BENCH=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
           werror=OFF ;;  # the tree is warning-free with g++; clang's warnings are not gated
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
cmake -S . -B "build/$variant" -G Ninja -DBELVANE_WERROR=$werror "${extra[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "build/$variant" -j "${BELVANE_JOBS:-$(nproc)}" "${targets[@]}"
