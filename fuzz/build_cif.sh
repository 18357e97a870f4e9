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
# gemmi's CIF document declares a vector of a type it completes later, which
# clang's C++20 library mode refuses: the CIF reader is compiled as C++17.
clang++ "${flags[@]/-std=c++20/-std=c++17}" -c "$top/lib/expwrite/cif_structure.cpp" -o "$out/cif_structure.o"
others=$(ls "$top"/lib/expwrite/*.cpp | grep -v '/cif_structure.cpp$')
# shellcheck disable=SC2086
clang++ "${flags[@]}" "$top/fuzz/cif_import_fuzz.cpp" $others "$out/cif_structure.o" "$top"/lib/expfile/*.cpp \
  "$top"/lib/cryst/*.cpp "$top"/lib/terminal/*.cpp -o "$out/cif_import_fuzz"
echo "built $out/cif_import_fuzz"
if [[ -n "${1:-}" ]]; then
  corpus=$(mktemp -d)
  cp "$top"/tests/data/expmaint/cif/*.cif "$corpus"/
  "$out/cif_import_fuzz" -runs="$1" -max_len=8192 -artifact_prefix="$out/" "$corpus"
  rm -rf "$corpus"
fi
