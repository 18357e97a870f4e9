#!/usr/bin/env bash
# BONDAG's whole run (experiment and covariance file read, every distance and
# angle listed and written to the publication file) beside gemmi's CIF read and
# contact search (bench/gemmi_contacts.cpp) on the same structures: zig-zag
# chains in P 21/c and random atoms in F d -3 m, DMAX 3.2, DAGL 1.8, every
# coordinate refined. For each case: CPU time (user + system) and peak memory,
# the median of REPEAT runs each, the ratios BONDAG / gemmi, and the growth
# exponent of the CPU time from one size to the next. Goals at 32,000 atoms:
# both ratios at most 0.5, the exponent at most 1.0.
# GEMMI=python runs bench/gemmi_contacts.py (Debian's python3-gemmi: read and
# the neighbour search from Python) instead of the C++ program.
# Usage: bench/geometry_vs_gemmi.sh [ATOMS ...]   (default 8000 32000; REPEAT=3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
repeat=${REPEAT:-3}
cmake --build "$build" -j2 --target bondag >/dev/null
gemmi_program=$build/bench/gemmi_contacts
if [ ! -x "$gemmi_program" ] || [ "$top/bench/gemmi_contacts.cpp" -nt "$gemmi_program" ]; then
  mkdir -p "$build/bench"
  # USE_STD_SNPRINTF: Debian's headers lack the bundled formatter, unused here.
  g++ -O2 -std=c++17 -DUSE_STD_SNPRINTF -w -o "$gemmi_program" "$top/bench/gemmi_contacts.cpp"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8000 32000)

# Median CPU seconds and peak KiB of REPEAT runs of a command run in $work.
measure() {
  local runs=()
  for ((r = 0; r < repeat; ++r)); do
    (cd "$work" && /usr/bin/time -f '%U %S %M' -o "$work/time.out" "$@" </dev/null >/dev/null 2>"$work/run.err") ||
      { cat "$work/run.err"; exit 1; }
    runs+=("$(awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/time.out")")
  done
  local middle=$(((repeat + 1) / 2))
  echo "$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | sort -g | sed -n "${middle}p")" \
    "$(printf '%s\n' "${runs[@]}" | cut -d' ' -f2 | sort -g | sed -n "${middle}p")"
}

printf ' %-5s %6s %9s  %9s %9s  %9s %9s  %6s %6s  %s\n' group atoms distances \
  "BONDAG s" "gemmi s" "BONDAG MiB" "gemmi MiB" "CPU" "memory" "growth (BONDAG, gemmi)"
for kind in p21c fd3m; do
  previous=""
  for atoms in "${sizes[@]}"; do
    name=G${kind^^}$atoms
    python3 "$top/bench/bondag_fixture.py" "$work" "$name" "$kind" "$atoms" "DMAX 3.2 DAGL 1.8" --cif
    read -r bondag_cpu bondag_kib < <(measure "$build/bin/bondag" "$name")
    distances=$(grep -c '^. 1 0' "$work/$name.BONDAG" || true)
    if [ "${GEMMI:-}" = python ]; then
      read -r gemmi_cpu gemmi_kib < <(measure /usr/bin/python3 "$top/bench/gemmi_contacts.py" "$name.cif" 3.2)
    else
      read -r gemmi_cpu gemmi_kib < <(measure "$gemmi_program" "$name.cif" 3.2)
    fi
    growth=""
    if [ -n "$previous" ]; then
      read -r atoms0 bondag0 gemmi0 <<<"$previous"
      growth=$(awk -v n0="$atoms0" -v n1="$atoms" -v b0="$bondag0" -v b1="$bondag_cpu" -v g0="$gemmi0" -v g1="$gemmi_cpu" \
        'BEGIN { printf "%.2f, %.2f", log(b1 / b0) / log(n1 / n0), log(g1 / g0) / log(n1 / n0) }')
    fi
    awk -v k="$kind" -v n="$atoms" -v d="$distances" -v bc="$bondag_cpu" -v gc="$gemmi_cpu" -v bm="$bondag_kib" \
      -v gm="$gemmi_kib" -v gr="$growth" 'BEGIN {
        printf " %-5s %6d %9d  %9.3f %9.3f  %10.1f %9.1f  %6.2f %6.2f  %s\n", k, n, d, bc, gc, bm / 1024, gm / 1024,
          bc / gc, bm / gm, gr }'
    previous="$atoms $bondag_cpu $gemmi_cpu"
    rm -f "$work/$name".*
  done
done
