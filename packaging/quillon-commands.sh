#!/bin/sh
# Prints a help2man include file with a COMMANDS section: every command that "quillon --help"
# lists, with its description, usage, options and notes from its own --help.
# Usage: quillon-commands.sh QUILLON
set -eu
quillon=$1

echo "[COMMANDS]"
"$quillon" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p' |
  while read -r command; do
    echo ".SS $command"
    # The first line describes the command; "Options:" starts the option list, two blanks or
    # more part an option from its text; any other line is text to fill.
    "$quillon" "$command" --help | awk '
      function roff(text) {
        gsub(/\\/, "\\e", text)
        if (text ~ /^[.'"'"']/) {
          text = "\\&" text
        }
        return text
      }
      NR == 1 { print roff($0); next }
      /^Usage: / { print ".PP"; print "\\fBUsage:\\fR " roff(substr($0, 8)); options = 0; next }
      /^Options:$/ { options = 1; next }
      /^$/ { options = 0; blank = 1; next }
      options && /^  -/ {
        line = substr($0, 3)
        split(line, parts, /   */)
        name = parts[1]
        text = substr(line, length(name) + 1)
        sub(/^ +/, "", text)
        sub(/:[A-Z]+.*$/, "", name)
        gsub(/-/, "\\-", name)
        gsub(/,/, ", ", name)
        print ".TP"
        print "\\fB" name "\\fR"
        print roff(text)
        next
      }
      {
        if (blank || /^Exit status:/) {
          print ".PP"
          blank = 0
        }
        print roff($0)
      }'
  done
