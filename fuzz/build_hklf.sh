#!/usr/bin/env bash
# Builds the reflection-file fuzz target (HKLF and CIF readers, the merge and
# the records) with libFuzzer (clang) into build-fuzz/
# and, given a number of runs, runs it that many times on a scratch corpus
# with at most 4096 bytes an input. Without clang the same target runs over a
# generated corpus as the ctest hklf_fuzz_corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-fuzz
mkdir -p "$out"
source "$top/fuzz/cif_units.sh"
mapfile -t objects < <(compile_cif_units "$top" "$out")
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$top/lib" \
  "$top/fuzz/hklf_fuzz.cpp" "$top"/lib/expwrite/hklf_reader.cpp "$out/refln_cif_reader.o" "$out/mtz_reader.o" \
  "$top"/lib/expwrite/xds_reader.cpp "$top"/lib/expwrite/reflection_formats.cpp \
  "$top"/lib/expwrite/reflection_merge.cpp \
  "$top"/lib/expwrite/single_crystal_import.cpp "$top"/lib/expwrite/experiment_files.cpp \
  "$top"/lib/expfile/*.cpp "$top"/lib/cryst/*.cpp "$top"/lib/terminal/*.cpp \
  -o "$out/hklf_fuzz"
echo "built $out/hklf_fuzz"
if [[ -n "${1:-}" ]]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  "$out/hklf_fuzz" -runs="$1" -max_len=4096 "$corpus"
fi
