#!/usr/bin/env bash
# The end-to-end runner of every program: runs PROGRAM on each case folder
# under CASES in a scratch directory and compares what the run left with the
# case's expected/ folder. A case folder holds
#   args       the command-line arguments, one a line (optional: none)
#   stdin      standard input (optional: empty)
#   env        NAME=value lines set for the run, -NAME lines unset (optional);
#              @DATA@ in a value is the program's fixture folder (CASES/..)
#   in/        the input files, copied into the scratch directory
#   setup      shell lines run in the scratch directory before the run,
#              with DATA set to the fixture folder (optional)
#   flags      the case's invariants and conditions, one a line (optional):
#                no-temporary     no *.tmp, *.part or *.NEW file is left
#                unchanged GLOB   the input files GLOB names are left as they were
#                as-user          the run cannot write what setup made
#                                 read-only (as root it runs as nobody)
#   expected/  stdout, stderr, status, and under files/ every output file:
#              each file the run created or changed (subfolders kept), and
#              removed, the names of input files the run removes, one a line
# Every expected file must exist and match, and a file the run created or
# changed that expected/files/ does not hold fails the case, as does an input
# file that vanished without being listed. Standard output, standard error
# and every output file pass through masks.sed (build dates, page-header
# dates) and the scratch directory is shown as <dir>.
# With --update the expected/ folders are written from the runs instead;
# --keep DIR keeps each case's unmasked results under DIR/<case>.
# Usage: run_cases.sh PROGRAM CASES [--update] [--keep DIR]
set -uo pipefail
program=$(realpath "$1")
cases=$(realpath "$2")
shift 2
update=
keep=
while [ $# -gt 0 ]; do
  case $1 in
    --update) update=1 ;;
    --keep) keep=$(realpath -m "$2"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
data=$(dirname "$cases")
masks=$(dirname "$(realpath "$0")")/masks.sed
failures=0
failed_cases=()

fail() {
  echo "FAILED: case $name: $1"
  failures=$((failures + 1))
  [[ " ${failed_cases[*]} " == *" $name "* ]] || failed_cases+=("$name")
}

mask() { sed -E -e "s|$work|<dir>|g" -f "$masks"; }

# The regular files under the scratch directory, each "name<tab>checksum".
inventory() {
  (cd "$work" && find . -type f -printf '%P\n' | while IFS= read -r f; do
    printf '%s\t%s\n' "$f" "$(cksum < "$f" | tr ' ' :)"; done) | LC_ALL=C sort
}

compare_text() {  # compare_text EXPECTED ACTUAL WHAT
  if [ ! -f "$1" ]; then fail "no expected $3"; return; fi
  diff -u "$1" "$2" > "$results/diff" || { fail "$3 differs"; head -40 "$results/diff"; }
}

for case_dir in "$cases"/*/; do
  name=$(basename "$case_dir")
  case_dir=${case_dir%/}
  flags=()
  [ -f "$case_dir/flags" ] && mapfile -t flags < "$case_dir/flags"
  has_flag() { local f; for f in "${flags[@]}"; do [ "${f%% *}" = "$1" ] && return 0; done; return 1; }
  if has_flag as-user && [ "$(id -u)" = 0 ] && ! command -v setpriv > /dev/null; then
    echo "skipped: case $name (as root it needs setpriv to run as nobody)"
    continue
  fi
  work=$(mktemp -d)
  results=$(mktemp -d)
  [ -d "$case_dir/in" ] && cp -r "$case_dir/in/." "$work/"
  [ -f "$case_dir/setup" ] && (cd "$work" && DATA="$data" bash "$case_dir/setup")
  inventory > "$results/before"

  arguments=()
  [ -f "$case_dir/args" ] && mapfile -t arguments < "$case_dir/args"
  environment=()
  if [ -f "$case_dir/env" ]; then
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      if [ "${line:0:1}" = - ]; then environment+=(-u "${line:1}"); else environment+=("${line//@DATA@/$data}"); fi
    done < "$case_dir/env"
  fi
  runner=()
  if has_flag as-user && [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$work"
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  stdin=/dev/null
  [ -f "$case_dir/stdin" ] && stdin="$case_dir/stdin"
  (cd "$work" && "${runner[@]}" env "${environment[@]}" timeout 60 "$program" "${arguments[@]}" \
     < "$stdin" > "$results/stdout.raw" 2> "$results/stderr.raw")
  echo $? > "$results/status"
  mask < "$results/stdout.raw" > "$results/stdout"
  mask < "$results/stderr.raw" > "$results/stderr"
  inventory > "$results/after"
  # Created or changed: in after, not in before with the same checksum.
  outputs=$(LC_ALL=C comm -13 "$results/before" "$results/after" | cut -f1)
  removed=$(LC_ALL=C comm -23 <(cut -f1 "$results/before") <(cut -f1 "$results/after"))

  if [ -n "$keep" ]; then
    rm -rf "${keep:?}/$name"
    mkdir -p "$keep/$name"
    cp "$results/stdout.raw" "$results/stderr.raw" "$results/status" "$keep/$name/"
    cp -a "$work" "$keep/$name/files"
  fi

  if [ -n "$update" ]; then
    expected="$case_dir/expected"
    rm -rf "$expected"
    mkdir -p "$expected"
    cp "$results/stdout" "$results/stderr" "$results/status" "$expected/"
    while IFS= read -r file; do
      [ -z "$file" ] && continue
      mkdir -p "$(dirname "$expected/files/$file")"
      mask < "$work/$file" > "$expected/files/$file"
    done <<< "$outputs"
    [ -n "$removed" ] && printf '%s\n' "$removed" > "$expected/removed"
  else
    expected="$case_dir/expected"
    for part in stdout stderr status; do compare_text "$expected/$part" "$results/$part" "$part"; done
    if [ -d "$expected/files" ]; then
      while IFS= read -r file; do
        if [ ! -f "$work/$file" ]; then fail "no output file $file"; continue; fi
        mask < "$work/$file" > "$results/actual"
        cmp -s "$expected/files/$file" "$results/actual" ||
          { fail "output file $file differs"; diff -u "$expected/files/$file" "$results/actual" | head -20; }
      done < <(cd "$expected/files" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    fi
    while IFS= read -r file; do
      [ -z "$file" ] || [ -f "$expected/files/$file" ] || fail "unexpected output file $file"
    done <<< "$outputs"
    while IFS= read -r file; do
      [ -z "$file" ] || grep -qxF -- "$file" "$expected/removed" 2> /dev/null || fail "input file $file was removed"
    done <<< "$removed"
  fi

  # The case's own invariants, checked in both modes.
  for f in "${flags[@]}"; do
    case ${f%% *} in
      no-temporary)
        left=$(cd "$work" && find . \( -name '*.tmp' -o -name '*.part' -o -name '*.NEW' \) -type f -printf '%P ')
        [ -z "$left" ] || fail "temporary files left: $left" ;;
      unchanged)
        for file in $(cd "$work" && eval "ls -d ${f#unchanged } 2>/dev/null"); do
          LC_ALL=C comm -12 "$results/before" "$results/after" | cut -f1 | grep -qxF -- "$file" ||
            fail "$file was changed"
        done ;;
      as-user) ;;
      *) fail "unknown flag '$f'" ;;
    esac
  done
  chmod -R u+w "$work" 2> /dev/null
  rm -rf "$work" "$results"
done
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s) in ${#failed_cases[@]} case(s): ${failed_cases[*]}"
  exit 1
fi
echo "all cases of $(basename "$program") passed"
