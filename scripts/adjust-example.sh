#!/usr/bin/env bash
# Builds the tree and runs the block adjustment of the sample block in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
exec build/release/bin/belvane adjust examples/bloque/bloque.ini "$@"
