#!/usr/bin/env bash
# Builds the tree and runs the block adjustment of the sample block in examples/,
# on a copy in build/ejemplo/ (a run writes its result files beside its photographs
# file, and examples/ stays as committed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
mkdir -p build/ejemplo
for f in bloque.ini bloque.fot bloque.int bloque.apr bloque.apy bloque.gps; do
  cp examples/bloque/"$f" build/ejemplo/"$f"
done
echo "sample block copied to build/ejemplo/; its result files are written there" >&2
exec build/release/bin/belvane adjust build/ejemplo/bloque.ini "$@"
