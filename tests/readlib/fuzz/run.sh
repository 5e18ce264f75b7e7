#!/usr/bin/env bash
# Builds the readers' libFuzzer target with clang (ASan + UBSan) and runs it
# for a bounded number of inputs from the seed corpus here and the sample block.
#   tests/readlib/fuzz/run.sh [runs]        (default 50000 inputs)
set -euo pipefail
cd "$(dirname "$0")/../../.."
runs=${1:-50000}
out=build/fuzz
mkdir -p "$out/corpus"
cp tests/readlib/fuzz/semillas/* "$out/corpus/"
# Seeds from the sample block, each prefixed with the byte that picks its reader.
i=0
for pair in "0:bloque.fot" "1:bloque.apr" "2:bloque.apy" "3:bloque.gps" "4:bloque.int"; do
  sel=${pair%%:*}; f=${pair#*:}
  { printf "\\x$(printf %02x "$sel")"; head -c 4000 "examples/bloque/$f"; } > "$out/corpus/bloque_$i"
  i=$((i + 1))
done
# The readers build their rotation matrices with the geometry kernel, which
# is built here as the library is (with BVmatrices and BVcrt, on LAPACK).
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -DBV2D3D_CON_BVMATRICES -DBV2D3D_CON_BVCRT \
  -Iinclude -Isuite/BVcrt/include -Isuite/BVcrt/src -Isuite/readlib/include -Isuite/readlib/src \
  -Isuite/readlib/texto -Isuite/distorsion/include -Igeometry/include -Isuite/BVmatrices/include \
  -Isuite/BVmatrices/src -Igeometry/procrustes \
  tests/readlib/fuzz/lectores_fuzz.cpp suite/readlib/src/*.cpp suite/readlib/texto/*.cpp \
  suite/distorsion/src/*.cpp suite/BVcrt/src/*.cpp geometry/src/*.cpp geometry/procrustes/*.cpp \
  suite/BVmatrices/src/*.cpp \
  -llapack -o "$out/lectores_fuzz"
"$out/lectores_fuzz" -runs="$runs" -max_len=4096 -rss_limit_mb=1024 "$out/corpus"
