#!/usr/bin/env bash
# expect.sh STATUS PATTERN COMMAND...: runs COMMAND, fails unless it exits with STATUS and its
# output (stdout and stderr) matches the extended regular expression PATTERN.
set -u
want=$1
pattern=$2
shift 2
output=$("$@" 2>&1)
got=$?
if [ "$got" -ne "$want" ]; then
  printf 'exit status %s, expected %s\n%s\n' "$got" "$want" "$output"
  exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$output"; then
  printf 'output does not match /%s/:\n%s\n' "$pattern" "$output"
  exit 1
fi
