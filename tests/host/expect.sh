#!/usr/bin/env bash
# expect.sh STATUS PATTERN COMMAND...: runs COMMAND, fails unless it exits with STATUS and its
# output (stdout and stderr) matches the extended regular expression PATTERN. With EXPECT_ONCE
# set to another one, exactly one line of the output must match that too.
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
if [ -n "${EXPECT_ONCE:-}" ]; then
  lines=$(grep -Ec -- "$EXPECT_ONCE" <<<"$output")
  if [ "$lines" -ne 1 ]; then
    printf '%s lines match /%s/, expected 1:\n%s\n' "$lines" "$EXPECT_ONCE" "$output"
    exit 1
  fi
fi
