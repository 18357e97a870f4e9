#!/usr/bin/env bash
# The README's "Your own data" example (examples/own_data/run.sh) run in a
# scratch copy with the programs of this build and without telk: every step
# must succeed and give what the README shows.
#   own_data_example.sh BINDIR EXAMPLEDIR
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2/." "$work/"
cd "$work"
out=$(PATH="$bin:$PATH" bash ./run.sh)
for expected in 'Si1 O1 1.605(4) . no' \
                'Merged under the Laue group P -3 m 1 of phase 1 (P 32 2 1):    107 unique reflections' \
                '    1      4      0    0.00        11.4   1.000  P 31 2 1, P 32 2 1' \
                ' Phase 1 made from the cell in P -3 m 1, the lowest group of the Laue class -3 m 1 that merges best' \
                ' Most likely: P 31 2 1, P 32 2 1 (probability 1.000)' \
                'CeO2 standard, 25 C, 10 s exposure' \
                ' P2_1/c read as P 21/c' \
                ' ( 1)     X      Y      Z  ( 2)    -X  1/2+Y  1/2-Z '; do
  grep -qF -- "$expected" <<< "$out" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
echo "the README's own-data commands ran"
