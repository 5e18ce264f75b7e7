#!/usr/bin/env bash
# Builds the fuzz targets of the run entry and of the job file (clang,
# libFuzzer, ASan, UBSan) and runs each for a bounded number of inputs from
# the seeds here and from the sample block. Leaves no file behind but the
# build folder.   tests/fuzz/run.sh [runs]        (default 3000 inputs each)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3000}
scripts/build.sh fuzz entrada_fuzz trabajo_fuzz
out=build/fuzz-corpus
rm -rf "$out"
mkdir -p "$out/entrada" "$out/trabajo"
# Seeds of the entry: each sample file, prefixed with the byte that picks it.
i=0
for f in bloque.fot bloque.apr bloque.apy bloque.gps bloque.int; do
  { printf "\\x$(printf %02x "$i")"; cat "examples/bloque/$f"; } > "$out/entrada/semilla_$i"
  i=$((i + 1))
done
cp examples/bloque/bloque.ini "$out/trabajo/bloque.ini"
cp tests/fuzz/semillas/* "$out/trabajo/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# Bounded by inputs and by time, so that CI time stays predictable.
build/fuzz/bin/entrada_fuzz -runs="$runs" -max_total_time=240 -max_len=65536 -rss_limit_mb=2048 "$out/entrada"
build/fuzz/bin/trabajo_fuzz -runs="$runs" -max_total_time=240 -max_len=4096 -rss_limit_mb=2048 "$out/trabajo"
rm -rf "$out"
