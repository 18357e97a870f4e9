#!/usr/bin/env bash
# Builds the CIF import's fuzz target with libFuzzer and the sanitizers
# (clang) into build-fuzz/cif_import_fuzz; given a number of runs, runs it
# that many times on a scratch corpus seeded with the import's test CIFs.
# Without clang the same target runs over a corpus and its mutations as the
# ctest cif_import_fuzz_corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$top/lib")
source "$top/fuzz/cif_units.sh"
mapfile -t objects < <(compile_cif_units "$top" "$out")
mapfile -t others < <(expwrite_units "$top")
clang++ "${flags[@]}" "$top/fuzz/cif_import_fuzz.cpp" "${others[@]}" "${objects[@]}" "$top"/lib/expfile/*.cpp \
  "$top"/lib/cryst/*.cpp "$top"/lib/terminal/*.cpp -o "$out/cif_import_fuzz"
echo "built $out/cif_import_fuzz"
if [[ -n "${1:-}" ]]; then
  corpus=$(mktemp -d)
  cp "$top"/tests/data/expmaint/cif/*.cif "$corpus"/
  "$out/cif_import_fuzz" -runs="$1" -max_len=8192 -artifact_prefix="$out/" "$corpus"
  rm -rf "$corpus"
fi
