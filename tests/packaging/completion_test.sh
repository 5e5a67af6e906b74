#!/usr/bin/env bash
# The bash completion of quillon against the program's own help: it offers exactly the commands
# the help lists and, for each command, exactly the options that command's --help lists
# (--resource too where it takes a controller); then, case by case, what it offers after
# --module, --jobs and --resource, for backup --all and for a command's operands.
# Usage: completion_test.sh QUILLON COMPLETION
set -uo pipefail
quillon=$1
completion=$2
here=$(dirname "$0")
# shellcheck source=help_words.sh
. "$here/help_words.sh"
# shellcheck disable=SC1090
. "$completion"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# What the completion offers, sorted, one a line, for the words given (the last is the one
# being completed, "" for a new one).
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _quillon
  if ((${#COMPREPLY[@]} > 0)); then
    printf '%s\n' "${COMPREPLY[@]}" | sort
  fi
}

# expect NAME EXPECTED ACTUAL: the two sorted lists are the same.
expect() {
  if [[ $2 == "$3" ]]; then
    pass
  else
    fail "$1"
    diff <(echo "$2") <(echo "$3") | sed -n 's/^</  missing:/p; s/^>/  extra:  /p'
  fi
}

commands=$(help_commands "$quillon" | sort)
if [[ -z $commands ]]; then
  fail "quillon --help lists no command"
fi
expect "the usage lines name the listed commands" "$commands" "$(usage_commands "$quillon")"
expect "the commands" "$commands" "$(offered quillon "")"
expect "the options before a command" "$(help_options "$quillon" | sort)" \
  "$(offered quillon -)"
for command in $commands; do
  options=$(help_options "$quillon" "$command")
  if takes_target "$quillon" "$command"; then
    options+=$'\n--resource'
  fi
  expect "the options of $command" "$(echo "$options" | sort)" \
    "$(offered quillon "$command" -)"
done

# In a folder with one file and one folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch rack.json
mkdir saved

# name | what is offered (blank-separated) | the words, the last being completed
cases=(
  "a file after --module|rack.json saved|quillon --module ''"
  "a command after --module PATH|show|quillon --module lib.so sh"
  "quillon-sim completes as quillon|restore|quillon-sim res"
  "a command's name after it is an operand|gpib-vxi rack.json saved|quillon show ''"
  "a folder after backup --all|saved|quillon backup --all ''"
  "options after a controller's operands|--jobs --json|quillon diff gpib-vxi 0 0 --j"
  "no operand for info|''|quillon info ''"
  "no value for --jobs|''|quillon restore rack.json --jobs ''"
  "no value for --resource|''|quillon show --resource ''"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected words <<<"$entry"
  eval "line=($words)"
  eval "wanted=($expected)"
  # shellcheck disable=SC2154
  expect "$name" "$(printf '%s\n' "${wanted[@]}" | grep -v '^$' | sort)" "$(offered "${line[@]}")"
done

echo "completion: $passed passed, $failed failed"
((failed == 0))
