#!/usr/bin/env bash
# cli_scenario.sh SCENARIO QUILLON SIM_VISA_DIR WORK_DIR: runs one scenario of quillon's
# command-line subcommands against the simulated controller, with its real waits, in a fresh
# WORK_DIR. Fails with a message at the first check that does not hold.
set -euo pipefail
scenario=$1
quillon=$2
export LD_LIBRARY_PATH=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/state"
cd "$work"
export TESSEL_SIM_CONFIG=$work/sim.json
# Controllers are locked in a folder of this scenario's own, so that scenarios run side by side.
export QUILLON_LOCK_DIR=$work/locks

fail() {
  printf 'FAIL: %s\n' "$*"
  exit 1
}

# run STATUS NAME COMMAND...: runs quillon, keeps its output in NAME.out and NAME.err.
run() {
  local want=$1 name=$2
  shift 2
  local got=0
  "$quillon" "$@" >"$name.out" 2>"$name.err" || got=$?
  if [ "$got" -ne "$want" ]; then
    printf '%s\n' "--- stdout" && cat "$name.out" && printf '%s\n' "--- stderr" && cat "$name.err"
    fail "quillon $* exited $got, expected $want"
  fi
}

# has FILE PATTERN: FILE matches the extended regular expression.
has() {
  grep -Eq -- "$2" "$1" || { cat "$1"; fail "$1 does not match /$2/"; }
}

edit() { python3 "$here/backup_edit.py" "$@"; }

simulator() {
  printf '{"stateDir": "state", "transcript": "transcript.jsonl", "controllers": [%s]}\n' "$1" \
    >sim.json
}

case $scenario in
clone)
  # A controller that holds something else than the factory image, and a new one.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1}'
  run 0 factory backup gpib-vxi 0 0 factory.json
  edit seed factory.json state/gpib-vxi0-0.img logicalAddr=7 a24Base=0x300000
  run 0 backup backup gpib-vxi 0 0 a.json
  has backup.out "Saved the configuration of GPIB-VXI0::0::INSTR in a.json"
  run 0 restore restore a.json gpib-vxi 0 1
  has restore.out "VXI: Logical Address: 0 -> 7"
  has restore.out "Code Instrument: A24 Space Base Address: 0x200000 -> 0x300000"
  has restore.out "Written and read back"
  cmp state/gpib-vxi0-0.img state/gpib-vxi0-1.img || fail "the two controllers' images differ"
  run 0 diff diff gpib-vxi 0 0 --resource GPIB-VXI0::1::INSTR
  has diff.out "^The configurations are equal$"
  ;;
changed)
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup -q gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5 servantArea=9
  run 0 restore restore b.json gpib-vxi 0 0
  [ "$(grep -c -- ' -> ' restore.out)" -eq 2 ] || { cat restore.out; fail "not two changes"; }
  has restore.out "VXI: Logical Address: 0 -> 5"
  has restore.out "Servant Area and DC Devices: Servant Area Value: 0 -> 9"
  # The stored image is the file's, and differs from the old one in those fields only.
  edit same-image b.json state/gpib-vxi0-0.img
  edit changed-bytes a.json state/gpib-vxi0-0.img 163 236 252 253 254 255
  [ "$(grep -c '"bytes":"39"' transcript.jsonl)" -eq 1 ] || fail "not one write"
  ;;
refused)
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  head -c 300 a.json >damaged.json
  edit set a.json changed.json logicalAddr=5
  edit break-checksum a.json checksum.json
  edit set a.json field.json maxProcesses=0x51 a24Base=0x100000
  edit version a.json version.json 2
  lines=$(wc -l <transcript.jsonl)
  run 1 damaged restore damaged.json gpib-vxi 0 0
  has damaged.err "damaged.json: not a configuration backup"
  run 1 checksum restore checksum.json gpib-vxi 0 0
  has checksum.err "checksum.json: wrong checksum"
  run 1 field restore field.json gpib-vxi 0 0
  has field.err "the record's setters refuse 2 fields; nothing was written"
  has field.err "pSOS: Max. no. of Processes 0x51: CFG_E_RANGE"
  has field.err "Code Instrument: A24 Space Base Address 0x100000: CFG_E_RANGE"
  run 1 version restore version.json gpib-vxi 0 0
  has version.err "format version 2 is not known"
  [ "$(wc -l <transcript.jsonl)" -eq "$lines" ] || fail "a refused file reached the controller"
  # Files alone need no controller.
  run 0 show show a.json
  has show.out "^  Logical Address +0$"
  has show.out "^Advanced / pSOS$"
  run 0 json show --json a.json
  cmp <(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["image"])' json.out) \
    <(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["image"])' a.json) ||
    fail "show --json does not hold the backup's image"
  run 0 same diff a.json a.json
  run 1 differ diff a.json changed.json
  has differ.out "VXI: Logical Address: 0 -> 5"
  run 2 missing diff a.json absent.json
  has missing.err "cannot open absent.json"
  [ "$(wc -l <transcript.jsonl)" -eq "$lines" ] || fail "a file was read from the controller"
  # A dry run reads the controller and writes nothing.
  run 0 dry restore changed.json gpib-vxi 0 0 --dry-run
  has dry.out "VXI: Logical Address: 0 -> 5"
  has dry.out "Dry run: nothing written"
  ! grep -q '"bytes":"39"' transcript.jsonl || fail "the dry run wrote"
  # A controller that holds the file's configuration already is not written.
  run 0 again restore a.json gpib-vxi 0 0
  has again.out "GPIB-VXI0::0::INSTR holds this configuration already; nothing to write"
  ! grep -q '"bytes":"39"' transcript.jsonl || fail "an equal configuration was written"
  ;;
write_fault)
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1, "faults": {"write": {"skip": 4}}}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json changed.json logicalAddr=5
  edit seed a.json state/gpib-vxi0-1.img logicalAddr=3
  cp state/gpib-vxi0-1.img before.img
  run 1 restore restore changed.json gpib-vxi 0 1
  has restore.err "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff003e"
  has restore.err "the configuration of GPIB-VXI0::1::INSTR was not restored"
  cmp before.img state/gpib-vxi0-1.img || fail "the controller lost its image"
  ;;
info)
  simulator '{"board": 0, "la": 0}, {"board": 2, "la": 9, "faults": {"oldFirmware": true}}'
  run 0 info info
  has info.out "functions: +all ten present"
  has info.out "GPIB-VXI instruments \(GPIB-VXI\?\*INSTR\): 2"
  has info.out "identification: Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C"
  has info.out "SW Ver A.7 HW Rev C, can be configured"
  has info.out "GPIB-VXI2::9::INSTR"
  has info.out "SW Ver A.6 HW Rev C, too old"
  ;;
*)
  fail "no scenario $scenario"
  ;;
esac
echo "scenario $scenario: passed"
