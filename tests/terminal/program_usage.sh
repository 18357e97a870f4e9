#!/usr/bin/env bash
# Every program answers --help and -h with its usage on standard output and
# status 0, and refuses an unknown option or an argument it does not take with
# the usage on standard error and status 2; none of these asks a question or
# leaves a file behind.
# Usage: program_usage.sh <directory of the programs>
set -uo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# program | arguments (one a line after splitting at ";") | status | stream holding the usage | complaint on stderr
while IFS='|' read -r program arguments status stream complaint; do
  IFS=';' read -r -a argv <<<"$arguments"
  rm -rf "$work"/*
  (cd "$work" && timeout 10 "$bin/$program" "${argv[@]}" </dev/null >stdout 2>stderr)
  got=$?
  problems=()
  [ "$got" -eq "$status" ] || problems+=("exit status $got, expected $status")
  grep -q "^Usage: $program" "$work/$stream" || problems+=("no usage on $stream")
  if [ "$stream" = stdout ]; then
    [ ! -s "$work/stderr" ] || problems+=("standard error not empty: $(head -3 "$work/stderr")")
  else
    [ ! -s "$work/stdout" ] || problems+=("standard output not empty: $(head -3 "$work/stdout")")
    grep -qF -- "$complaint" "$work/stderr" || problems+=("no complaint '$complaint' on stderr")
  fi
  left=$(cd "$work" && ls | grep -v -x -e stdout -e stderr)
  [ -z "$left" ] || problems+=("files left: $left")
  if ((${#problems[@]})); then
    echo "FAIL $program $arguments: ${problems[*]}"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
done <<'CASES'
pkshar|--help|0|stdout|
pkshar|-h|0|stdout|
pkshar|--bogus|2|stderr|pkshar: unknown option "--bogus"
pkshar|phase.RFL|2|stderr|pkshar: takes no arguments (it asks for what it needs), not "phase.RFL"
chicvt|--help|0|stdout|
chicvt|-h|0|stdout|
chicvt|-x|2|stderr|chicvt: unknown option "-x"
chicvt|scan_1.chi;scan_3.chi|2|stderr|chicvt: takes no arguments (it asks for what it needs), not "scan_1.chi"
plotck|--help|0|stdout|
plotck|-h|0|stdout|
plotck|--display|2|stderr|plotck: unknown option "--display"
plotck|Z|2|stderr|plotck: takes no arguments (it asks for what it needs), not "Z"
rflsum|--help|0|stdout|
rflsum|-h|0|stdout|
rflsum|P21C;--help|0|stdout|
rflsum|--list|2|stderr|rflsum: unknown option "--list"
rflsum|P21C;R01|2|stderr|rflsum: one experiment name at most, not also "R01"
sgroup|--help|0|stdout|
sgroup|-h|0|stdout|
sgroup|P 21/c;-h|0|stdout|
sgroup|-v|2|stderr|sgroup: unknown option "-v"
sgroup||2|stderr|sgroup: a space-group symbol is needed
CASES
echo "usage cases: $passed passed, $failures failed"
((failures == 0))
