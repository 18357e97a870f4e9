#!/usr/bin/env bash
# Output that cannot be written is never a success: with the listing a link
# to /dev/full (a full disk), or standard output sent there, every program
# ends with exit status 2 and a report on standard error naming the file,
# and no "successful completion". Before, such runs ended with status 0.
# Usage: output_failure.sh <directory of the programs> <tests/data>
set -uo pipefail
bin=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# check WHAT FILE: the run in $work/run ended as a failed write of FILE should.
check() {
  local problems=()
  [ "$status" -eq 2 ] || problems+=("exit status $status, expected 2")
  grep -qF "file = '$2')" "$work/stderr" || problems+=("no report naming $2 on stderr")
  ! grep -qi "success" "$work/stderr" || problems+=("a success reported")
  if ((${#problems[@]})); then
    echo "FAIL $1: ${problems[*]}"
    sed 's/^/  stderr: /' "$work/stderr" | head -5
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

# fresh FIXTURE...: a run directory holding copies of the fixtures.
fresh() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  local fixture
  for fixture in "$@"; do cp -r "$data/$fixture" "$work/run/"; done
}

# run STDIN PROGRAM ARGS...: standard output to /dev/full unless OUT is set.
run() {
  local input=$1
  shift
  (cd "$work/run" && printf '%b' "$input" | timeout 60 "$bin/$1" "${@:2}" >"${OUT:-/dev/full}" 2>"$work/stderr")
  status=$?
}

# Listings that cannot be written (to a file: standard output is kept).
fresh bondag/cases/two_phases/in/TWO.EXP
ln -s /dev/full "$work/run/TWO.LST"
OUT=/dev/null run "" bondag TWO
check "bondag, listing on /dev/full" TWO.LST
[ ! -e "$work/run/TWO.BONDAG" ] || { echo "FAIL bondag: a publication file was committed"; failures=$((failures + 1)); }

fresh rflsum/cases/all/in/ALL.EXP rflsum/cases/all/in/ALL.R01 rflsum/cases/all/in/ALL.R02 rflsum/cases/all/in/ALL.S03
ln -s /dev/full "$work/run/ALL.LST"
OUT=/dev/null run "" rflsum all
check "rflsum, listing on /dev/full" ALL.LST

# Standard output that cannot be written.
fresh bondag/cases/two_phases/in/TWO.EXP
run "two\n" bondag
check "bondag, standard output on /dev/full" stdout

fresh rflsum/cases/all/in/ALL.EXP rflsum/cases/all/in/ALL.R01 rflsum/cases/all/in/ALL.R02 rflsum/cases/all/in/ALL.S03
run "all\n" rflsum
check "rflsum, standard output on /dev/full" stdout

fresh pkshar/cases/two_files/in/demo.RFL pkshar/cases/two_files/in/second.RFL
run "demo.RFL\nsecond.RFL\n\n" pkshar
check "pkshar, standard output on /dev/full" stdout

fresh chicvt/cases/sequence/in/lab6_1.chi
run "lab6_1.chi\n" chicvt
check "chicvt, standard output on /dev/full" stdout

fresh
run "z\nc\nTitle\nplot.1\n\nN\n" plotck
check "plotck, standard output on /dev/full" stdout

fresh
run "" sgroup "P 21/c" 0.1,0.2,0.3
check "sgroup, standard output on /dev/full" stdout

fresh expmaint/cases/upgrade-current/in/X.EXP
telk="$data/expmaint/telk" run "" expmaint upgrade x
check "expmaint, standard output on /dev/full" stdout

# A usage text that cannot be written fails as well.
fresh
run "" sgroup --help
check "sgroup --help, standard output on /dev/full" stdout

echo "output failure cases: $passed passed, $failures failed"
((failures == 0))
