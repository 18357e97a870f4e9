#!/usr/bin/env bash
# Installs what is missing, builds, and runs the programs on the examples
# shipped under examples/ (in a scratch copy, so the tree stays clean); the
# pictures an example leaves in its pictures/ directory become docs/pictures/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/install-deps.sh"
bash "$top/tools/build.sh" "$top/build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/." "$work/"
export PATH="$top/build/bin:$PATH"
export telk="$top"  # the atomic data file data/atmdata.dat of the build tree
for job in "$top"/examples/*/run.sh; do
  [ -e "$job" ] || continue
  name=$(basename "$(dirname "$job")")
  echo "=== $name"
  (cd "$work/$name" && bash ./run.sh)
  # The README's pictures are the examples' own.
  if [ -d "$work/$name/pictures" ]; then
    mkdir -p "$top/docs/pictures"
    cp "$work/$name/pictures/"*.png "$top/docs/pictures/"
  fi
done
