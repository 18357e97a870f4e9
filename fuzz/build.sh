#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer (clang) into build-fuzz/: the record
# store (expstore_fuzz) and the publication-file reader of BONDAG
# (publication_fuzz), and the reflection statistics of RFLSUM
# (reflection_fuzz); given a number of seconds, runs each that long on a
# scratch corpus. Without clang the same targets run over generated corpora as
# the ctests expstore_fuzz_corpus and publication_fuzz_corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$top/lib" -I"$top/programs")
clang++ "${flags[@]}" "$top/fuzz/expstore_fuzz.cpp" "$top"/lib/expfile/*.cpp "$top"/lib/terminal/*.cpp \
  -o "$out/expstore_fuzz"
clang++ "${flags[@]}" "$top/fuzz/publication_fuzz.cpp" "$top/programs/bondag/publication_file.cpp" \
  "$top"/lib/terminal/*.cpp -o "$out/publication_fuzz"
rflsum_sources=()
for source in "$top"/programs/rflsum/*.cpp; do
  [[ $(basename "$source") == main.cpp ]] || rflsum_sources+=("$source")
done
# RFLSUM draws its intensity statistics through the graphics layer.
clang++ "${flags[@]}" "$top/fuzz/reflection_fuzz.cpp" "${rflsum_sources[@]}" "$top"/lib/plot/*.cpp \
  "$top"/lib/expfile/*.cpp "$top"/lib/cryst/*.cpp "$top"/lib/terminal/*.cpp \
  $(pkg-config --cflags --libs cpgplot giza) -o "$out/reflection_fuzz"
echo "built $out/expstore_fuzz, $out/publication_fuzz and $out/reflection_fuzz"
if [[ -n "${1:-}" ]]; then
  for target in expstore_fuzz publication_fuzz; do
    corpus=$(mktemp -d)
    "$out/$target" -max_total_time="$1" -max_len=4096 "$corpus"
    rm -rf "$corpus"
  done
fi
