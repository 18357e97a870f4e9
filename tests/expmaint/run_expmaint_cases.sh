#!/usr/bin/env bash
# Runs expmaint on every case directory under FIXTURES/cases, in a scratch
# directory, and compares standard output, standard error, the exit status,
# the names of the files left and the contents of the files under the case's
# after/ with the expected ones. A case directory holds:
#   args      the command line after "expmaint"
#   in/       the files the run starts with (optional)
#   stdin     the answers (optional; empty input otherwise)
#   setup     shell lines run in the scratch directory first (optional)
#   no-telk   present: the run has no telk (otherwise FIXTURES/telk)
#   as-user   present: the run cannot write what setup made read-only; as
#             root it runs as nobody
# The scratch directory is shown as <dir>, build dates in version records and
# on the banner lines as <build date>.
# Usage: run_expmaint_cases.sh EXPMAINT FIXTURES [--update]
set -uo pipefail
program=$(realpath "$1")
fixtures=$(realpath "$2")
update=${3:-}
failures=0
for case_dir in "$fixtures"/cases/*/; do
  name=$(basename "$case_dir")
  work=$(mktemp -d)
  results=$(mktemp -d)
  if [ -f "$case_dir/as-user" ] && [ "$(id -u)" = 0 ] && ! command -v setpriv > /dev/null; then
    echo "skipped: case $name (as root it needs setpriv to run as nobody)"
    rm -rf "$work" "$results"
    continue
  fi
  [ -d "$case_dir/in" ] && cp -r "$case_dir/in/." "$work/"
  (
    cd "$work" || exit 1
    [ -f "$case_dir/setup" ] && bash "$case_dir/setup"
    if [ -f "$case_dir/no-telk" ]; then unset telk; else export telk="$fixtures/telk"; fi
    runner=()
    if [ -f "$case_dir/as-user" ] && [ "$(id -u)" = 0 ]; then
      chown -R 65534:65534 "$work"
      runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    stdin=/dev/null
    [ -f "$case_dir/stdin" ] && stdin="$case_dir/stdin"
    # shellcheck disable=SC2046
    "${runner[@]}" timeout 20 "$program" $(cat "$case_dir/args") < "$stdin" > "$results/out.raw" 2> "$results/err.raw"
    echo $? > "$results/status.actual"
  )
  mask() {
    sed -E -e "s|$work|<dir>|g" \
           -e 's/^(     VERSION    6     )[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} [0-9]{4}/\1<build date>/'
  }
  mask < "$results/out.raw" > "$results/stdout.actual"
  mask < "$results/err.raw" > "$results/stderr.actual"
  (cd "$work" && ls -1A) > "$results/files.actual"
  for part in stdout stderr status files; do
    if [ "$update" = "--update" ]; then
      cp "$results/$part.actual" "$case_dir/$part.expected"
    elif ! diff -u "$case_dir/$part.expected" "$results/$part.actual"; then
      echo "FAILED: case $name, $part"
      failures=$((failures + 1))
    fi
  done
  if [ "$update" = "--update" ]; then
    rm -rf "$case_dir/after"
    if [ -s "$results/files.actual" ]; then
      mkdir -p "$case_dir/after"
      while read -r file; do
        [ -L "$work/$file" ] && continue
        mask < "$work/$file" > "$case_dir/after/$file"
      done < "$results/files.actual"
    fi
  elif [ -d "$case_dir/after" ]; then
    for expected in "$case_dir"/after/*; do
      file=$(basename "$expected")
      if ! mask < "$work/$file" | cmp -s - "$expected"; then
        echo "FAILED: case $name, file $file"
        mask < "$work/$file" | diff -u "$expected" - | head -20
        failures=$((failures + 1))
      fi
    done
  fi
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work" "$results"
done
[ "$failures" -eq 0 ] && echo "all expmaint cases passed"
exit "$failures"
