#!/usr/bin/env bash
# Builds the graphic and configuration readers' libFuzzer target (with the
# drawing library: every graphic read is also drawn, zoomed, moved and picked) with clang
# (ASan + UBSan) and runs it for a bounded number of inputs from the seeds.
#   tests/plotgen/fuzz/run.sh [runs]        (default 50000 inputs)
set -euo pipefail
cd "$(dirname "$0")/../../.."
runs=${1:-50000}
out=build/fuzz_graficos
mkdir -p "$out/corpus"
cp tests/plotgen/fuzz/semillas/* "$out/corpus/"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Iinclude -Isuite/BVcrt/include -Isuite/BVcrt/src -Isuite/plotconfig/include -Isuite/plotconfig/comun \
  -Isuite/plotgen/include -Isuite/plotload/include -Isuite/plotdraw/include $(pkg-config --cflags cairo) \
  tests/plotgen/fuzz/graficos_fuzz.cpp suite/plotconfig/src/*.cpp suite/plotconfig/comun/*.cpp \
  suite/plotgen/src/*.cpp suite/plotload/src/*.cpp suite/plotdraw/src/*.cpp suite/BVcrt/src/*.cpp \
  $(pkg-config --libs cairo) -o "$out/graficos_fuzz"
"$out/graficos_fuzz" -runs="$runs" -max_len=8192 -rss_limit_mb=1024 "$out/corpus"
