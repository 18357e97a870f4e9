#!/usr/bin/env bash
# Builds the fuzz targets that run on a whole experiment with libFuzzer (clang)
# into build-fuzz/: the version upgrade (upgrade_fuzz) and the phase reader
# with a whole BONDAG run (bondag_fuzz). Given a number of seconds, runs each
# that long on a scratch corpus seeded with the experiments the ctests use.
# Without clang the same targets run over generated corpora as the ctests
# upgrade_fuzz_corpus and bondag_fuzz_corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$top/lib" -I"$top/programs" -I"$top/fuzz")
clang++ "${flags[@]}" -DTELK_SOURCE_DIR="\"$top\"" "$top/fuzz/upgrade_fuzz.cpp" "$top"/lib/expwrite/*.cpp \
  "$top"/lib/expfile/*.cpp "$top"/lib/cryst/*.cpp "$top"/lib/terminal/*.cpp -o "$out/upgrade_fuzz"
bondag_sources=()
for source in "$top"/programs/bondag/*.cpp; do
  [[ $(basename "$source") == main.cpp ]] || bondag_sources+=("$source")
done
clang++ "${flags[@]}" "$top/fuzz/bondag_fuzz.cpp" "${bondag_sources[@]}" "$top"/lib/geometry/*.cpp "$top"/lib/phase/*.cpp \
  "$top"/lib/expfile/*.cpp "$top"/lib/cryst/*.cpp "$top"/lib/terminal/*.cpp -o "$out/bondag_fuzz"
echo "built $out/upgrade_fuzz and $out/bondag_fuzz"
if [[ -n "${1:-}" ]]; then
  seeds() {  # the seed experiments of a target, as lines
    local target=$1 corpus=$2 n=0
    local files=()
    if [[ $target == upgrade_fuzz ]]; then
      files=("$top"/fuzz/seeds/upgrade_steps.txt "$top"/examples/expmaint/QUARTZ.EXP "$top"/tests/data/expmaint/cases/*/in/*.EXP)
    else
      files=("$top"/examples/bondag/MINERALS.EXP "$top"/tests/data/bondag/cases/*/in/*.EXP)
    fi
    for file in "${files[@]}"; do
      n=$((n + 1))
      if [[ $file == *.EXP ]]; then tr -d '\r' < "$file" | sed 's/ *$//' > "$corpus/seed$n"; else cp "$file" "$corpus/seed$n"; fi
    done
  }
  for target in upgrade_fuzz bondag_fuzz; do
    corpus=$(mktemp -d)
    seeds "$target" "$corpus"
    "$out/$target" -max_total_time="$1" -max_len=8192 -timeout=10 -artifact_prefix="$out/$target-" "$corpus"
    rm -rf "$corpus"
  done
fi
