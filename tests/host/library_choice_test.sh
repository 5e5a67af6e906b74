#!/usr/bin/env bash
# library_choice_test.sh HOW QUILLON SIM_VISA_DIR WORK_DIR: a copy of the simulated VISA library
# under another name, in a folder off the library path, bound without rebuilding (HOW: "option",
# --visa-library PATH; "file", the key visa-library of the user's configuration file): info,
# show, a restore onto two controllers (one child session each) and the sheets reach the
# simulated controllers through it, as their transcript shows. HOW "refused": a library the
# loader cannot load, and configuration files that must not be honoured, are refused before
# anything else runs.
set -euo pipefail
how=$1
quillon=$2
sim=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/vendor/lib" "$work/state" "$work/config/tessel" "$work/run"
chmod 700 "$work/run"
cd "$work"
unset LD_LIBRARY_PATH QUILLON_LIBRARY_BINDING
export TESSEL_SIM_CONFIG=$work/sim.json QUILLON_LOCK_DIR=$work/locks
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run XDG_STATE_HOME=$work/state
export QT_QPA_PLATFORM=offscreen
cp "$sim/libvisa.so" vendor/lib/libvendorvisa.so
vendor=$work/vendor/lib/libvendorvisa.so
printf '{"stateDir": "state", "transcript": "transcript.jsonl",
 "controllers": [{"board": 0, "la": 0}, {"board": 0, "la": 1}]}\n' >sim.json

fail() {
  printf 'FAIL: %s\n' "$*"
  exit 1
}

# run STATUS NAME WORDS...: quillon with the library chosen as HOW says; output in NAME.out/.err.
run() {
  local want=$1 name=$2 got=0
  shift 2
  "${q[@]}" "$@" >"$name.out" 2>"$name.err" || got=$?
  if [ "$got" -ne "$want" ]; then
    printf '%s\n' "--- stdout" && cat "$name.out" && printf '%s\n' "--- stderr" && cat "$name.err"
    fail "quillon $* exited $got, expected $want"
  fi
}

has() {
  grep -Eq -- "$2" "$1" || { cat "$1"; fail "$1 does not match /$2/"; }
}

calls() { grep -c -- "$1" transcript.jsonl 2>/dev/null || true; }

conf='"bytes":"434f4e46"'
request='"bytes":"38"'

case $how in
option)
  q=("$quillon" --visa-library "$vendor")
  source="--visa-library"
  ;;
file)
  printf '# the lab'"'"'s VISA\nvisa-library = %s\n' "$vendor" >config/tessel/libraries.conf
  chmod 600 config/tessel/libraries.conf
  q=("$quillon")
  source="$work/config/tessel/libraries.conf"
  ;;
refused)
  q=("$quillon")
  # A file the loader cannot load: its reason, and nothing else done (no session, no link).
  run 2 missing --visa-library "$work/vendor/lib/libnone.so" show gpib-vxi 0 0
  has missing.err "^quillon: cannot use the VISA library $work/vendor/lib/libnone.so \(from --visa-library\): .*cannot open shared object file: No such file or directory"
  cp sim.json vendor/lib/libnotalibrary.so
  run 2 not_elf --visa-library vendor/lib/libnotalibrary.so info
  has not_elf.err "cannot use the VISA library vendor/lib/libnotalibrary.so .*(invalid ELF header|file too short)"
  run 2 no_path --visa-library
  has no_path.err "--visa-library needs the PATH"
  [ ! -e transcript.jsonl ] || fail "a refused library still ran a session"
  [ -z "$(ls -A run)" ] || fail "a refused library left links in the runtime folder"
  # The same from the user's configuration file, and files that must not be used.
  conf_file=config/tessel/libraries.conf
  printf 'visa-library = %s\n' "$work/vendor/lib/libnone.so" >"$conf_file"
  chmod 600 "$conf_file"
  run 2 missing_from_file info
  has missing_from_file.err "cannot use the VISA library .*libnone.so \(from $work/$conf_file\): .*No such file"
  printf 'visa-library = %s\n' "$vendor" >"$conf_file"
  chmod 664 "$conf_file"
  run 2 group_writable info
  has group_writable.err "configuration file $work/$conf_file is not used: its group or others may write it"
  chmod 600 "$conf_file"
  chmod 777 config/tessel
  run 2 folder_writable info
  has folder_writable.err "its folder $work/config/tessel: its group or others may write it"
  chmod 700 config/tessel
  printf 'visa-libary = %s\n' "$vendor" >"$conf_file"
  run 2 unknown_key info
  has unknown_key.err "$conf_file:1: unknown key visa-libary"
  printf 'visa-library = vendor/lib/libvendorvisa.so\n' >"$conf_file"
  run 2 relative info
  has relative.err "absolute path or a file name alone"
  [ ! -e transcript.jsonl ] || fail "a refused configuration still ran a session"
  # The option overrides the file.
  printf 'visa-library = %s\n' "$work/vendor/lib/libnone.so" >"$conf_file"
  run 0 version --visa-library "$vendor" --version
  has version.out "^VISA library libvisa.so bound to $vendor \(from --visa-library\)$"
  exit 0
  ;;
*)
  fail "no case $how"
  ;;
esac

# info and --version name the file bound and where the choice came from.
run 0 version --version
has version.out "^VISA library libvisa.so bound to $vendor \(from $source\)$"
run 0 info info
has info.out "^  bound to: +$vendor$"
has info.out "GPIB-VXI instruments .*: 2$"
[ "$(calls '"function":"viOpenDefaultRM"')" -ge 1 ] || fail "info did not reach the simulator"
# The links live in the user's runtime folder, nowhere else.
link=$(find run -name libvisa.so)
[ "$(readlink "$link")" = "$vendor" ] || fail "no link to $vendor in the runtime folder"

run 0 show show gpib-vxi 0 1
has show.out "^Resource: +GPIB-VXI0::1::INSTR"
[ "$(calls "$conf")" -ge 1 ] || fail "show did not open a session"

# A restore onto two controllers: a child session on each, bound as their parent.
run 0 backup backup gpib-vxi 0 0 a.json
python3 "$here/backup_edit.py" set a.json b.json logicalAddr=9
before=$(calls '"bytes":"39"')
run 0 restore restore b.json gpib-vxi 0 0 gpib-vxi 0 1 --json
python3 - restore.out <<'PY' || fail "the children did not both end well"
import json, sys
document = json.load(open(sys.argv[1]))
assert {r["resource"] for r in document["results"]} == {"GPIB-VXI0::0::INSTR", "GPIB-VXI0::1::INSTR"}, document
assert {r["outcome"] for r in document["results"]} == {"verified"}, document
assert document["exitStatus"] == 0, document
PY
[ "$(calls '"function":"viOpen"')" -ge 4 ] || fail "the children did not open the controllers"
[ "$(calls '"bytes":"39"')" -gt "$before" ] || fail "the restore wrote nothing"

# The sheets: the module binds the chosen file (seen in the process's mappings) and reads the
# controller; SIGTERM closes them as Cancel does.
before=$(calls "$request")
"${q[@]}" gpib-vxi 0 0 >sheets.out 2>&1 &
pid=$!
for _ in $(seq 300); do
  [ "$(calls "$request")" -gt "$before" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "$vendor" "/proc/$pid/maps" 2>/dev/null || fail "the sheets' process did not map $vendor"
[ "$(calls "$request")" -gt "$before" ] || fail "the sheets did not read the controller"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || { cat sheets.out; fail "the sheets exited $status, expected 143"; }
