#!/usr/bin/env bash
# Builds every libFuzzer target (clang) into build-fuzz/ without running them,
# so that a target that no longer builds is found by CI; skipped without clang.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ > /dev/null; then
  echo "no clang++: the fuzz targets are not built"
  exit 0
fi
for script in build.sh build_covariance.sh build_hklf.sh build_cif.sh build_experiment.sh; do
  bash "$top/fuzz/$script"
done
