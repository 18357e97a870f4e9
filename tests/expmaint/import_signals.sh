#!/usr/bin/env bash
# Both imports ended by a signal at each of their file-system calls (strace's
# injection), and run against each other: the experiment is always the old
# one or the whole new one, every file it names is there, and nothing is left
# that blocks the next run.
# Usage: import_signals.sh EXPMAINT TELK_DIR CIF_DIR HKL_CASE_DIR
# Exit 77 (skipped) without strace or where tracing is not allowed.
set -uo pipefail
expmaint=$(realpath "$1")
export telk=$(realpath "$2")
cifs=$(realpath "$3")
hkl_case=$(realpath "$4")
command -v strace > /dev/null || { echo "no strace: skipped"; exit 77; }
strace -o /dev/null true 2> /dev/null || { echo "tracing is not allowed here: skipped"; exit 77; }

calls=openat,write,fsync,fdatasync,link,linkat,rename,renameat,renameat2,unlink,unlinkat,flock
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The files of the directory, but the inputs, one a line.
files() { (cd "$1" && ls -A | grep -v -e '\.cif$' -e '^data\.hkl$' -e '^trace$' | LC_ALL=C sort); }
# The experiment without its history line (it carries the date).
records() { tr '\r' '\n' < "$1" | grep -v 'HSTRY'; }

# The calls of a clean run, "name count" a line.
count_calls() {  # count_calls DIR COMMAND...
  local dir=$1; shift
  (cd "$dir" && strace -o trace -e trace="$calls" "$@" > /dev/null 2>&1)
  sed -E -n 's/^([a-z0-9_]+)\(.*/\1/p' "$dir/trace" | sort | uniq -c | awk '{print $2, $1}'
  rm -f "$dir/trace"
}

# --- import-cif --------------------------------------------------------------
ref=$top/cif-ref
mkdir -p "$ref" && cp "$cifs/quartz.cif" "$ref/"
(cd "$ref" && "$expmaint" import-cif Q quartz.cif > /dev/null) || fail "import-cif reference run"
[ -f "$ref/Q.CMT" ] || fail "the reference import made no Q.CMT"
cif_points=0
while read -r call count; do
  for ((i = 1; i <= count; i++)); do
    signal=$([ $((i % 2)) = 0 ] && echo SIGINT || echo SIGTERM)
    run=$top/cif-$call-$i
    mkdir -p "$run" && cp "$cifs/quartz.cif" "$run/"
    (cd "$run" && strace -o /dev/null -e trace="$call" -e inject="$call:signal=$signal:when=$i" \
       "$expmaint" import-cif Q quartz.cif > /dev/null 2>&1) 2> /dev/null
    cif_points=$((cif_points + 1))
    where="import-cif, $signal at $call #$i"
    left=$(files "$run")
    if [ -f "$run/Q.EXP" ]; then
      [ "$left" = $'Q.CMT\nQ.EXP' ] || fail "$where: left $(echo $left)"
      cmp -s <(records "$run/Q.EXP") <(records "$ref/Q.EXP") || fail "$where: Q.EXP is not the whole new file"
      cmp -s "$run/Q.CMT" "$ref/Q.CMT" || fail "$where: Q.CMT is not the whole file"
    else
      [ -z "$left" ] || fail "$where: no Q.EXP, but left $(echo $left)"
      (cd "$run" && "$expmaint" import-cif Q quartz.cif > /dev/null 2>&1) || fail "$where: the next import fails"
    fi
    rm -rf "$run"
  done
done < <(count_calls "$ref" "$expmaint" import-cif Q2 quartz.cif)

# --- import-hkl --------------------------------------------------------------
ref=$top/hkl-ref
mkdir -p "$ref" && cp "$hkl_case/in/X.EXP" "$hkl_case/in/data.hkl" "$ref/"
old=$top/X.EXP.old
cp "$ref/X.EXP" "$old"
count_ref=$top/hkl-count
cp -r "$ref" "$count_ref"
(cd "$ref" && "$expmaint" import-hkl x data.hkl > /dev/null) || fail "import-hkl reference run"
new_files=$(files "$ref")
reflection_file=$(cd "$ref" && ls X.S?? | tail -1)
hkl_points=0
while read -r call count; do
  for ((i = 1; i <= count; i++)); do
    signal=$([ $((i % 2)) = 0 ] && echo SIGINT || echo SIGTERM)
    run=$top/hkl-$call-$i
    mkdir -p "$run" && cp "$old" "$run/X.EXP" && cp "$hkl_case/in/data.hkl" "$run/"
    (cd "$run" && strace -o /dev/null -e trace="$call" -e inject="$call:signal=$signal:when=$i" \
       "$expmaint" import-hkl x data.hkl > /dev/null 2>&1) 2> /dev/null
    hkl_points=$((hkl_points + 1))
    where="import-hkl, $signal at $call #$i"
    left=$(files "$run")
    if cmp -s "$run/X.EXP" "$old"; then
      [ "$left" = X.EXP ] || fail "$where: the experiment is unchanged, but left $(echo $left)"
    else
      cmp -s "$run/X.EXP" "$ref/X.EXP" || fail "$where: X.EXP is neither the old nor the whole new file"
      [ "$left" = "$new_files" ] || fail "$where: left $(echo $left), not $(echo $new_files)"
      cmp -s "$run/$reflection_file" "$ref/$reflection_file" || fail "$where: $reflection_file is not the whole file"
    fi
    (cd "$run" && "$expmaint" import-hkl x data.hkl > /dev/null 2>&1) || fail "$where: the next import fails"
    rm -rf "$run"
  done
done < <(count_calls "$count_ref" "$expmaint" import-hkl x data.hkl)

# --- two runs against each other ---------------------------------------------
# The first run is held at its first flush (the directory locked, its scratch
# files made) while the second starts.
race=$top/race-cif
mkdir -p "$race" && cp "$cifs/quartz.cif" "$cifs/gypsum.cif" "$race/"
(cd "$race" && strace -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=2000000:when=1 \
   "$expmaint" import-cif Q quartz.cif > first.out 2>&1; echo $? > first.status) &
sleep 0.5
(cd "$race" && "$expmaint" import-cif Q gypsum.cif > second.out 2>&1; echo $? > second.status)
wait
# Whichever run took the lock first made the experiment; the other was refused.
statuses=$(cat "$race/first.status" "$race/second.status" | tr -d '\n')
case $statuses in
  01) made=quartz.cif refused=second.out ;;
  10) made=gypsum.cif refused=first.out ;;
  *) fail "import-cif race: exit statuses $statuses, not one run done and one refused"; made=quartz.cif refused=second.out ;;
esac
grep -q "exists already" "$race/$refused" || fail "import-cif race: the refused run does not say why"
mkdir "$top/alone" && cp "$cifs/$made" "$top/alone/"
(cd "$top/alone" && "$expmaint" import-cif Q "$made" > /dev/null 2>&1)
cmp -s <(records "$race/Q.EXP") <(records "$top/alone/Q.EXP") || fail "import-cif race: Q.EXP mixes the two runs"
cmp -s "$race/Q.CMT" "$top/alone/Q.CMT" || fail "import-cif race: Q.CMT mixes the two runs"

race=$top/race-hkl
mkdir -p "$race" && cp "$old" "$race/X.EXP" && cp "$hkl_case/in/data.hkl" "$race/"
(cd "$race" && strace -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=2000000:when=1 \
   "$expmaint" import-hkl x data.hkl > first.out 2>&1; echo $? > first.status) &
sleep 0.5
(cd "$race" && "$expmaint" import-hkl x data.hkl > second.out 2>&1; echo $? > second.status)
wait
[ "$(cat "$race/first.status")$(cat "$race/second.status")" = 00 ] || fail "import-hkl race: a run failed"
rm -f "$race"/*.out "$race"/*.status
histograms=$(tr '\r' '\n' < "$race/X.EXP" | sed -n 's/^ EXPR  NHST *//p' | awk '{print $1}')
[ "$(files "$race" | tr '\n' ' ')" = "X.EXP X.O01 X.O02 X.S02 X.S03 " ] ||
  fail "import-hkl race: left $(files "$race" | tr '\n' ' ')"
[ "$histograms" = 3 ] || fail "import-hkl race: X.EXP names $histograms histograms, not 3"

echo "signals at $cif_points calls of import-cif and $hkl_points of import-hkl; two runs against each other"
exit $((failures > 0))
