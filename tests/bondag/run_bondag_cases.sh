#!/usr/bin/env bash
# Runs bondag on every case directory under the fixture directory, in a scratch
# copy, and compares standard output, standard error, the exit status, the
# listing and the publication file with the case's expected files (dates and
# times masked). A case without publication.expected must leave its old
# publication file byte for byte as it was (or none, when it had none); with
# --update, publication.expected is made for completed runs only. No
# temporary file may be left behind, and the experiment file is never changed.
# Usage: run_bondag_cases.sh BONDAG CASES [--update]
set -uo pipefail
program=$1
cases=$2
update=${3:-}
failures=0
mask() {
  sed -E -e 's/Distributed on .{24}/Distributed on <build date>/' \
         -e 's/[A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} Page/<date and time> Page/'
}
fail() {
  echo "FAILED: case $1: $2"
  failures=$((failures + 1))
}
for case_dir in "$cases"/*/; do
  name=$(basename "$case_dir")
  work=$(mktemp -d)
  cp -r "$case_dir." "$work/"
  (
    cd "$work" || exit 1
    envs=()
    [ -f env ] && read -r -a envs < env
    # shellcheck disable=SC2046
    env "${envs[@]}" timeout 60 "$program" $(cat args) < stdin > out.raw 2> err.raw
    echo $? > status.actual
    mask < out.raw > stdout.actual
    mask < err.raw > stderr.actual
    for lst in *.LST; do [ -f "$lst" ] && mask < "$lst" > listing.actual; done
    for pub in *.BONDAG; do [ -f "$pub" ] && cp "$pub" publication.actual; done
  )
  status=$(cat "$work/status.actual")
  for part in stdout stderr status listing publication; do
    [ -f "$work/$part.actual" ] || continue
    if [ "$update" = "--update" ]; then
      # Only a completed run writes a publication file.
      [ "$part" = publication ] && [ "$status" != 0 ] && continue
      cp "$work/$part.actual" "$case_dir/$part.expected"
    elif [ -f "$case_dir/$part.expected" ]; then
      diff -u "$case_dir/$part.expected" "$work/$part.actual" || fail "$name" "$part"
    elif [ "$part" != publication ]; then
      fail "$name" "no $part.expected"
    fi
  done
  if [ ! -f "$case_dir/publication.expected" ] && [ "$update" != "--update" ]; then
    old=$(ls "$case_dir"*.BONDAG 2>/dev/null)
    if [ -n "$old" ]; then
      cmp -s "$old" "$work/$(basename "$old")" || fail "$name" "the old publication file was changed"
    elif ls "$work"/*.BONDAG >/dev/null 2>&1; then
      fail "$name" "a publication file was written by a run that did not complete"
    fi
  fi
  for exp in "$case_dir"*.EXP; do
    cmp -s "$exp" "$work/$(basename "$exp")" || fail "$name" "the experiment file was changed"
  done
  leftovers=$(cd "$work" && ls ./*.tmp 2>/dev/null)
  [ -z "$leftovers" ] || fail "$name" "temporary files left: $leftovers"
  rm -rf "$work"
done
[ "$failures" -eq 0 ] && echo "all bondag cases passed"
exit "$failures"
