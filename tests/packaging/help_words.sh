# shellcheck shell=bash
# What quillon's own help lists, for the checks of the completion and the manual page.

# The commands of the "Subcommands:" list, one a line.
help_commands() {
  "$1" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# The commands of the usage lines below it ("  quillon [--module PATH] NAME ..."), one a line.
usage_commands() {
  "$1" --help | sed -n 's/^  quillon \(\[--module PATH\] \)\{0,1\}\([a-z][a-z0-9-]*\).*/\2/p' |
    sort -u
}

# The options of the program's help (no command) or of a command's, one a line: "-q,--quiet"
# gives -q and --quiet, "--jobs N:UINT ..." gives --jobs.
help_options() {
  local quillon=$1
  shift
  "$quillon" "$@" --help | sed -n '/^Options:/,/^$/s/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n'
}

# Whether a command takes a controller (its usage names a TARGET, or --resource).
takes_target() {
  "$1" "$2" --help | grep -q '^Usage: .*\(TARGET\|--resource\)'
}
