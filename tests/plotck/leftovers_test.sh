#!/usr/bin/env bash
# PLOTCK leaves no *.TMP file (the plot file PLOTFL.TMP, a hardcopy file under
# its temporary name) whichever way the run ends: input ending at any of the
# questions of every hardcopy case, a hardcopy name that cannot be written,
# and a signal (interrupt, terminate, hang-up) while it waits for an answer.
# No screen is used. Every wait is bounded.
# Usage: leftovers_test.sh <plotck> <tests/data/plotck>
set -u
plotck=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

check() {  # check WHAT: no *.TMP in the run directory
  local left
  left=$(cd "$run" && ls -d ./*.TMP 2>/dev/null)
  if [ -n "$left" ]; then
    echo "FAIL $1: left $left"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

fresh() {
  run="$work/run"
  rm -rf "$run"
  mkdir -p "$run"
}

# Input ending after each answer of each case.
for case in "$data"/*/; do
  mapfile -t answers <"$case/answers"
  for ((given = 0; given < ${#answers[@]}; given++)); do
    fresh
    [ -d "$case/before" ] && cp -r "$case/before/." "$run/"
    printf '%s\n' "${answers[@]:0:given}" >"$run/answers"
    (cd "$run" && timeout 30 "$plotck" <answers >stdout 2>stderr)
    check "$(basename "$case") with input ending after $given answers"
  done
done

# Hardcopy names that cannot be written: an EPS name in a directory that does
# not exist (the temporary cannot be made), and final names that are full
# directories (the rename fails).
while IFS='|' read -r what prepare answers; do
  fresh
  (cd "$run" && eval "$prepare")
  (cd "$run" && printf '%b' "$answers" | timeout 30 "$plotck" >stdout 2>stderr)
  status=$?
  [ "$status" -ne 0 ] || { echo "FAIL $what: exit status 0"; failures=$((failures + 1)); }
  check "$what"
done <<'CASES'
EPS name in a missing directory|:|Z\nC\nTitle\nnodir/x\n
PostScript name taken by a directory|mkdir -p Plot_Ck.PS/inside|Z\nB\n\nN\n
EPS name taken by a directory|mkdir -p fig.EPS/inside|Z\nC\nTitle\nfig\nY\n
CASES

# Signals while the program waits at "Hit a <CR> to continue" with the
# hardcopy file open under its temporary name.
for signal in INT TERM HUP; do
  fresh
  mkfifo "$run/input"
  (cd "$run" && exec "$plotck" <input >stdout 2>stderr) &
  program=$!
  exec 3>"$run/input"
  printf 'Z\nB\n' >&3
  for _ in $(seq 100); do
    [ -e "$run/Plot_Ck.PS.TMP" ] && grep -q "Hit a <CR>" "$run/stdout" && break
    sleep 0.1
  done
  [ -e "$run/Plot_Ck.PS.TMP" ] || echo "note: no temporary hardcopy file seen before SIG$signal"
  kill -s "$signal" "$program"
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  status=$?
  exec 3>&-
  rm -f "$run/input"
  [ "$status" -gt 128 ] || { echo "FAIL SIG$signal: exit status $status, not ended by the signal"; failures=$((failures + 1)); }
  check "SIG$signal while waiting for an answer"
done

echo "PLOTCK leftover checks: $passed passed, $failures failed"
((failures == 0))
