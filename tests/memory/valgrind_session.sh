#!/usr/bin/env bash
# valgrind_session.sh VALGRIND SUPPRESSIONS PRELOAD QUILLON SIM_VISA_DIR: one whole session
# through quillon under memcheck (the General sheet of a simulated controller, opened and
# cancelled by the preloaded helper). Fails on any memory error or definite leak outside the
# suppressed third-party libraries, or when the session did not run to its end.
set -u
valgrind=$1
suppressions=$2
preload=$3
quillon=$4
simdir=$5
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '{"stateDir": "%s/state", "transcript": "%s/calls.jsonl", "timeScale": 0.01}\n' \
  "$dir" "$dir" >"$dir/sim.json"

QUILLON_LOCK_DIR=$dir/locks TESSEL_SIM_CONFIG=$dir/sim.json QT_QPA_PLATFORM=offscreen \
  LD_LIBRARY_PATH=$simdir \
  LD_PRELOAD=$preload \
  "$valgrind" --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=99 --num-callers=30 \
  --suppressions="$suppressions" --log-file="$dir/memcheck.log" \
  "$quillon" gpib-vxi 0 0
status=$?
if [ "$status" -ne 0 ]; then
  cat "$dir/memcheck.log"
  echo "quillon under memcheck: exit status $status"
  exit 1
fi
# The session ran to its end: configuration mode was left with STX.
if ! grep -q '"bytes":"02"' "$dir/calls.jsonl"; then
  echo "the session did not run to its end"
  cat "$dir/calls.jsonl"
  exit 1
fi
grep -E 'ERROR SUMMARY|definitely lost' "$dir/memcheck.log"
