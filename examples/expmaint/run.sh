#!/usr/bin/env bash
# EXPMAINT on an experiment written by an old version of the suite (version 0:
# no version record, no end record, atom types with their old scattering-factor
# records, a six-term powder background in the old layout, a scale factor and
# preferred orientation of the old kind, and two records the old version
# deleted). It is upgraded to version 6, which takes each atom type's
# scattering data from the atomic data file (the build tree's, or telk's
# data/atmdata.dat when telk is set), keeps the old file as
# QUARTZ.O01, and then compacted, which drops the deleted records and keeps
# the upgraded file as QUARTZ.O02. The file was made by
# tools/make_expmaint_data.py example.
set -euo pipefail
show() { tr -d '\r' < "$1" | sed 's/ *$//'; }

echo "=== expmaint upgrade QUARTZ"
expmaint upgrade QUARTZ
echo
echo "=== the upgraded QUARTZ.EXP (records in the order they are stored)"
show QUARTZ.EXP
echo
echo "=== expmaint compact QUARTZ"
expmaint compact QUARTZ
echo
echo "=== the compacted QUARTZ.EXP (key order; the version record first)"
show QUARTZ.EXP
echo
ls -l QUARTZ.* | awk '{ print $5, $9 }'
