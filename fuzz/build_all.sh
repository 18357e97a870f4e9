#!/usr/bin/env bash
# Builds every libFuzzer target (clang) into build-fuzz/ without running them,
# so that a target that no longer builds is found by CI; skipped without clang.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ > /dev/null; then
  echo "no clang++: the fuzz targets are not built"
  exit 0
fi
# The scripts side by side, one a core.
printf '%s\n' build.sh build_covariance.sh build_hklf.sh build_cif.sh build_experiment.sh |
  xargs -P "$(nproc)" -I{} bash "$top/fuzz/{}"
