#!/usr/bin/env bash
# Round trip through the upgrade: the RFLSUM example experiment, marked as
# version 5, is read by rflsum with the old-file warning; expmaint upgrades it;
# rflsum then reads it without the warning and prints the same statistics as
# for the original version 6 file, and the old file is kept as P21C.O01. The
# BONDAG example goes the same way: after the upgrade bondag writes the same
# listing, publication file and CIF as for the version 6 original.
# Usage: round_trip.sh EXPMAINT RFLSUM EXAMPLE_DIR BONDAG BONDAG_EXAMPLE_DIR
set -uo pipefail
expmaint=$(realpath "$1")
rflsum=$(realpath "$2")
example=$(realpath "$3")
bondag=$(realpath "$4")
bondag_example=$(realpath "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
mask() { sed -E -e 's/Distributed on .{24}/Distributed on <build date>/' \
                -e 's/[A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}/<date and time>/'; }
answers="$example/answers.txt"

mkdir "$work/current" "$work/old"
cp "$example"/P21C.* "$work/current/"
cp "$example"/P21C.* "$work/old/"
# The same experiment as an old file: only the version record says 5.
sed -i 's/^     VERSION    6/     VERSION    5/' "$work/old/P21C.EXP"
cp "$work/old/P21C.EXP" "$work/P21C.version5"

(cd "$work/current" && "$rflsum" P21C < "$answers" | mask > ../current.out) || fail "rflsum on the version 6 file"
(cd "$work/old" && "$rflsum" P21C < "$answers" | mask > ../old.out) || fail "rflsum on the version 5 file"
grep -q "It is version   5 and current files are version   6" "$work/old.out" || fail "no old-file warning"

(cd "$work/old" && "$expmaint" upgrade P21C > ../upgrade.out) || fail "expmaint upgrade"
grep -q "The version 5 file is kept as P21C.O01" "$work/upgrade.out" || fail "no backup named"
cmp -s "$work/old/P21C.O01" "$work/P21C.version5" || fail "the backup is not the old file"
rm "$work/old/P21C.LST" "$work/current/P21C.LST"

(cd "$work/old" && "$rflsum" P21C < "$answers" | mask > ../upgraded.out) || fail "rflsum on the upgraded file"
(cd "$work/current" && "$rflsum" P21C < "$answers" | mask > ../current.out) || fail "rflsum on the version 6 file"
diff -u "$work/current.out" "$work/upgraded.out" || fail "rflsum reads the upgraded file differently"
diff -u <(mask < "$work/current/P21C.LST") <(mask < "$work/old/P21C.LST") || fail "the listings differ"

mkdir "$work/minerals" "$work/minerals6"
cp "$bondag_example"/MINERALS.* "$work/minerals/"
cp "$bondag_example"/MINERALS.* "$work/minerals6/"
sed -i 's/^     VERSION    6/     VERSION    5/' "$work/minerals/MINERALS.EXP"
(cd "$work/minerals" && "$expmaint" upgrade MINERALS > ../upgrade_minerals.out) || fail "expmaint upgrade MINERALS"
for dir in minerals minerals6; do
  (cd "$work/$dir" && "$bondag" MINERALS < /dev/null > bondag.out 2>&1) || fail "bondag in $dir"
done
for file in MINERALS.LST MINERALS.BONDAG MINERALS_geom.cif; do
  diff -u <(mask < "$work/minerals6/$file") <(mask < "$work/minerals/$file") > /dev/null ||
    fail "bondag writes $file differently after the upgrade"
done

[ "$failures" -eq 0 ] && echo "round trip passed"
exit "$failures"
