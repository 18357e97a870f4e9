#!/usr/bin/env bash
# Re-makes the space-group reference table from the independent libraries and
# checks that the committed table is the same. Skipped (77) without them.
set -u
fixture=$1
/usr/bin/python3 -c "import gemmi; from cctbx import sgtbx" 2>/dev/null || { echo "gemmi or cctbx missing"; exit 77; }
scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT
/usr/bin/python3 "$fixture/make_reference.py" "$scratch" || exit 1
diff -q "$fixture/reference_groups.txt" "$scratch"
