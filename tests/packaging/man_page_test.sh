#!/usr/bin/env bash
# The manual page quillon(1) against the program's own help: a subsection for every command
# the help lists, holding each option of that command's --help; and groff formats it without a
# warning.
# Usage: man_page_test.sh QUILLON PAGE
set -uo pipefail
quillon=$1
page=$2
# shellcheck source=help_words.sh
. "$(dirname "$0")/help_words.sh"

passed=0
failed=0
# check NAME COMMAND...: the command succeeds.
check() {
  if "${@:2}"; then
    passed=$((passed + 1))
  else
    echo "FAIL: $1"
    failed=$((failed + 1))
  fi
}

# The lines of the page's subsection of a command.
subsection() {
  awk -v name="$1" '/^\.S[SH] / { inside = ($0 == ".SS " name); next } inside' "$page"
}

commands=$(help_commands "$quillon")
check "quillon --help lists commands" test -n "$commands"
for command in $commands; do
  check "a subsection of $command" grep -qx ".SS $command" "$page"
  text=$(subsection "$command")
  for option in $(help_options "$quillon" "$command"); do
    check "$command's option $option" grep -qF -- "${option//-/\\-}" <<<"$text"
  done
done
# DESCRIPTION says once what quillon does: the help's own first line is left out of it.
description=$(awk '/^\.SH / { inside = ($0 == ".SH DESCRIPTION"); next } inside' "$page")
check "DESCRIPTION without the help's first line" test -z "$(grep '^quillon: ' <<<"$description")"
check "DESCRIPTION says what quillon does" grep -q "configures Tessel GPIB" <<<"$description"
check "--version is on the page" grep -qF -- '\fB\-V\fR,\-\-version' "$page"
for file in /etc/tessel/libraries.conf '$XDG_CONFIG_HOME/tessel/libraries.conf'; do
  check "the page names $file" grep -qF -- "$file" "$page"
done
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
check "groff formats it without a warning" test -z "$warnings"
if [[ -n $warnings ]]; then
  echo "$warnings"
fi

echo "manual page: $passed passed, $failed failed"
((failed == 0))
