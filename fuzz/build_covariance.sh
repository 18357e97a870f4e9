#!/usr/bin/env bash
# Builds the covariance-file fuzz target with libFuzzer (clang) into
# build-fuzz/ and, given a number of seconds, runs it that long on a scratch
# corpus. Without clang the same target runs over a generated corpus as the
# ctest covariance_fuzz_corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$top/lib" \
  "$top/fuzz/covariance_fuzz.cpp" "$top"/lib/phase/*.cpp "$top"/lib/cryst/*.cpp "$top"/lib/expfile/*.cpp "$top"/lib/terminal/*.cpp \
  -o "$out/covariance_fuzz"
echo "built $out/covariance_fuzz"
if [[ -n "${1:-}" ]]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  "$out/covariance_fuzz" -max_total_time="$1" -max_len=4096 "$corpus"
fi
