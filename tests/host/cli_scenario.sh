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

# calls PATTERN: how many calls of the transcript match PATTERN.
calls() { grep -c -- "$1" transcript.jsonl || true; }

# wait_for PATTERN [N]: waits until the transcript holds N (default 1) calls matching PATTERN.
wait_for() {
  local n=${2:-1}
  for _ in $(seq 600); do
    [ "$(calls "$1")" -ge "$n" ] && return 0
    sleep 0.1
  done
  fail "the transcript never held $n calls matching $1"
}

# closed_after LINE: the close step ("6", STX, both viClose) follows the transcript's LINE.
closed_after() {
  local got
  got=$(tail -n +"$(($1 + 1))" transcript.jsonl |
    grep -o '"bytes":"36"\|"bytes":"02"\|"function":"viClose"' | tr '\n' ' ')
  [ "$got" = '"bytes":"36" "bytes":"02" "function":"viClose" "function":"viClose" ' ] ||
    fail "no close step after line $1 of the transcript: $got"
}

# outcomes FILE 'RESOURCE=OUTCOME ...' STATUS: the JSON document in FILE gives each resource
# named that outcome (words of an outcome joined by blanks, entries split at a resource's name)
# and the whole the exit status STATUS.
outcomes() {
  python3 - "$@" <<'PY' || { cat "$1"; fail "$1 does not give the outcomes $2, status $3"; }
import json, re, sys
document = json.load(open(sys.argv[1]))
want = dict(re.findall(r"(GPIB-VXI\S+)=(.+?)\s*(?=GPIB-VXI|$)", " ".join(sys.argv[2].split())))
got = {r["resource"]: r["outcome"] for r in document["results"]}
assert got == want and document["exitStatus"] == int(sys.argv[3]), (got, document["exitStatus"])
PY
}

# The commands of the protocol as the transcript shows their bytes.
conf='"bytes":"434f4e46"'
announce='"bytes":"39"'
after_image='"bytes":"35"'
request='"bytes":"38"'

# child_of PARENT WORD: the process id of PARENT's child whose arguments hold WORD.
child_of() {
  local stat pid
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    # The parent is the fourth field, after the name in parentheses.
    if [ "$(sed 's/.*) [A-Z] \([0-9]*\).*/\1/' "$stat" 2>/dev/null)" = "$1" ] &&
      tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$2"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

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
  # Another controller's backup: its addresses go with it unless the target keeps its own.
  run 0 keep restore a.json gpib-vxi 0 1 --keep-addresses --dry-run
  ! grep -q "Logical Address" keep.out || fail "--keep-addresses changed the logical address"
  has keep.out "A24 Space Base Address: 0x200000 -> 0x300000"
  ! grep -q "warning" keep.err || fail "a warning with --keep-addresses"
  run 0 restore restore a.json gpib-vxi 0 1
  has restore.err "warning: a.json was read from GPIB-VXI0::0::INSTR; its VXI logical address 7 and GPIB primary address 1 are written to GPIB-VXI0::1::INSTR"
  has restore.out "VXI: Logical Address: 0 -> 7"
  has restore.out "Code Instrument: A24 Space Base Address: 0x200000 -> 0x300000"
  has restore.out "Written and read back"
  cmp state/gpib-vxi0-0.img state/gpib-vxi0-1.img || fail "the two controllers' images differ"
  run 0 diff diff gpib-vxi 0 0 --resource GPIB-VXI0::1::INSTR
  has diff.out "^The configurations are equal$"
  # The same addresses on both: nothing to warn of.
  edit set a.json same.json servantArea=3
  run 0 same restore same.json gpib-vxi 0 1
  ! grep -q "warning" same.err || { cat same.err; fail "a warning of addresses that are the same"; }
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
  [ "$(calls "$announce")" -eq 1 ] || fail "not one write"
  # The read-back: the image is requested and read a second time, after the write.
  [ "$(calls "$request")" -eq 3 ] || fail "not one read of each session and one read-back"
  [ "$(calls '"function":"viRead","session":[0-9]*,"count":256')" -eq 3 ] ||
    fail "the image was not read back"
  # A closed output ends the session before anything is written, with its close step.
  edit set a.json c.json logicalAddr=6
  lines=$(wc -l <transcript.jsonl)
  set +e
  "$quillon" restore c.json gpib-vxi 0 0 2>pipe.err | true
  got=${PIPESTATUS[0]}
  set -e
  [ "$got" -eq 141 ] || { cat pipe.err; fail "a closed output gave $got, not 141"; }
  has pipe.err "interrupted; GPIB-VXI0::0::INSTR left configuration mode"
  closed_after "$lines"
  edit same-image b.json state/gpib-vxi0-0.img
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
  has damaged.err "damaged.json: not valid JSON: line [0-9]+, column [0-9]+"
  # A file whose name reads like a warning: what is wrong with it is still the cause.
  cp damaged.json 'warning: damaged.json'
  run 1 named restore 'warning: damaged.json' gpib-vxi 0 0 --json
  python3 - named.out <<'PY' || { cat named.out; fail "the cause went elsewhere than the messages"; }
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
assert r["outcome"] == "failed" and r["warnings"] == [], r
assert r["messages"][-1].startswith("warning: damaged.json: not valid JSON"), r
PY
  run 1 checksum restore checksum.json gpib-vxi 0 0
  has checksum.err "checksum.json: wrong checksum"
  run 1 version restore version.json gpib-vxi 0 0
  has version.err "format version 2 is not known"
  [ "$(wc -l <transcript.jsonl)" -eq "$lines" ] || fail "a refused file reached the controller"
  # Refused fields are known once the controller has been compared: nothing is written.
  run 1 field restore field.json gpib-vxi 0 0
  has field.err "the record's setters refuse 2 fields; nothing was written"
  has field.err "pSOS: Max. no. of Processes 0x51: CFG_E_RANGE"
  has field.err "Code Instrument: A24 Space Base Address 0x100000: CFG_E_RANGE"
  [ "$(calls "$announce")" -eq 0 ] || fail "a refused backup was written"
  lines=$(wc -l <transcript.jsonl)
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
  # A controller holding a value the pages refuse: its backup warns, and restores onto it.
  edit seed a.json state/gpib-vxi0-0.img probeParserAddr=0x1001
  run 0 odd backup gpib-vxi 0 0 odd.json
  has odd.err "warning: GPIB-VXI0::0::INSTR holds 1 value that the pages refuse"
  has odd.err "Probe Parser"
  run 0 oddback restore odd.json gpib-vxi 0 0
  has oddback.out "holds this configuration already; nothing to write"
  ;;
write_fault)
  # 1: the image's write fails, and every write after it. 2: the read-back's read fails.
  # 3: the image is stored, then the read-back's first write fails, and every write after it.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1, "faults": {"write": {"skip": 4}}},
    {"board": 0, "la": 2, "faults": {"read": {"skip": 2}}},
    {"board": 0, "la": 3, "faults": {"write": {"skip": 7}}}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json changed.json logicalAddr=5
  for la in 1 2 3; do edit seed a.json state/gpib-vxi0-$la.img logicalAddr=3; done
  cp state/gpib-vxi0-1.img before.img
  run 1 restore restore changed.json gpib-vxi 0 1
  has restore.err "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff003e"
  has restore.err "VI_ERROR_IO: the transfer to or from GPIB-VXI0::1::INSTR failed"
  has restore.err "the write to GPIB-VXI0::1::INSTR failed, and so did the read-back: it may hold its old configuration or the new one"
  has restore.err "GPIB-VXI0::1::INSTR may still be in configuration mode"
  cmp before.img state/gpib-vxi0-1.img || fail "the controller lost its image"
  run 1 unverified restore changed.json gpib-vxi 0 2
  has unverified.err "written but not verified: the read-back from GPIB-VXI0::2::INSTR failed; run quillon diff changed.json --resource GPIB-VXI0::2::INSTR"
  edit same-image changed.json state/gpib-vxi0-2.img
  run 1 stored restore changed.json gpib-vxi 0 3
  has stored.err "written but not verified: the read-back from GPIB-VXI0::3::INSTR failed"
  has stored.err "GPIB-VXI0::3::INSTR may still be in configuration mode: its close step failed"
  edit same-image changed.json state/gpib-vxi0-3.img
  ;;
lock)
  # A second session on a controller in use is refused before it sends anything, under any
  # spelling of the controller's name; the first one's read-back is its own.
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5
  "$quillon" restore b.json gpib-vxi 0 0 >first.out 2>first.err &
  first=$!
  wait_for "$conf" 2
  opened=$(calls viOpenDefaultRM)
  run 1 second restore a.json gpib-vxi 0 0
  has second.err "^quillon: GPIB-VXI0::0::INSTR is in use by another session \(process $first\)$"
  run 1 third show --resource gpib-vxi::0
  has third.err "gpib-vxi::0 is in use by another session \(process $first\)"
  [ "$(calls viOpenDefaultRM)" -eq "$opened" ] || fail "a refused session reached VISA"
  got=0
  wait "$first" || got=$?
  [ "$got" -eq 0 ] || { cat first.out first.err; fail "the first restore exited $got"; }
  has first.out "Written and read back: GPIB-VXI0::0::INSTR holds the configuration of b.json"
  edit same-image b.json state/gpib-vxi0-0.img
  # Once it has ended, the next session may begin.
  run 0 after show gpib-vxi 0 0
  ;;
rack)
  # One backup onto four controllers at once: one with a write fault, one holding it already.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1},
    {"board": 0, "la": 2, "faults": {"write": {"skip": 4}}}, {"board": 1, "la": 3}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=9
  edit seed a.json state/gpib-vxi0-2.img logicalAddr=4
  edit seed b.json state/gpib-vxi1-3.img logicalAddr=9
  cp state/gpib-vxi0-2.img old2.img
  run 1 restore restore b.json gpib-vxi 0 0 gpib-vxi 0 1 gpib-vxi 0 2 gpib-vxi 1 3 --json
  python3 - restore.out <<'PY' || fail "the outcomes are not the expected ones"
import json, sys
document = json.load(open(sys.argv[1]))
got = {r["resource"]: (r["outcome"], r["exitStatus"]) for r in document["results"]}
want = {"GPIB-VXI0::0::INSTR": ("verified", 0), "GPIB-VXI0::1::INSTR": ("verified", 0),
        "GPIB-VXI0::2::INSTR": ("failed", 1), "GPIB-VXI1::3::INSTR": ("nothing to write", 0)}
assert got == want and document["exitStatus"] == 1, got
failed = [r for r in document["results"] if r["resource"] == "GPIB-VXI0::2::INSTR"][0]
assert any("viWrite returned 0xbfff003e" in m for m in failed["messages"]), failed
PY
  for la in 0 1; do edit same-image b.json state/gpib-vxi0-$la.img; done
  edit same-image b.json state/gpib-vxi1-3.img
  cmp old2.img state/gpib-vxi0-2.img || fail "the controller with the fault lost its image"
  # The table, and each controller against the file.
  run 1 table restore b.json gpib-vxi 0 0 gpib-vxi 0 2 --dry-run
  has table.out "^GPIB-VXI0::0::INSTR +[0-9.]+ s +nothing to write$"
  has table.out "^GPIB-VXI0::2::INSTR +[0-9.]+ s +failed: "
  run 0 equal diff b.json gpib-vxi 0 0 gpib-vxi 1 3 --resource GPIB-VXI0::1::INSTR
  has equal.out "^GPIB-VXI1::3::INSTR +[0-9.]+ s +equal$"
  run 1 different diff a.json gpib-vxi 0 0 gpib-vxi 0 1
  has different.out "^GPIB-VXI0::1::INSTR +[0-9.]+ s +different$"
  # Every configurable controller saved, each in a file of its own.
  mkdir saved
  run 1 all backup --all saved
  for la in 0 1; do edit same-image "saved/gpib-vxi0-$la.json" state/gpib-vxi0-$la.img; done
  edit same-image saved/gpib-vxi1-3.json state/gpib-vxi1-3.img
  has all.out "^GPIB-VXI0::2::INSTR +[0-9.]+ s +failed: .*may still be in configuration mode"
  ;;
rack-killed)
  # One backup onto three controllers: one child killed by SIGKILL during its write, one whose
  # controller loses power (its process ends by SIGKILL) just after the image was committed.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1},
    {"board": 0, "la": 2, "faults": {"powerLoss": "afterRename"}}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=9
  edit seed a.json state/gpib-vxi0-1.img logicalAddr=3
  cp state/gpib-vxi0-1.img old1.img
  "$quillon" restore b.json gpib-vxi 0 0 gpib-vxi 0 1 gpib-vxi 0 2 --json >restore.out \
    2>restore.err &
  rack=$!
  wait_for "$announce.*GPIB-VXI0::1::INSTR"
  sleep 1 # in the burn after the image
  victim=$(child_of "$rack" "GPIB-VXI0::1::INSTR") || fail "no child for GPIB-VXI0::1::INSTR"
  kill -KILL "$victim"
  got=0
  wait "$rack" || got=$?
  [ "$got" -eq 1 ] || { cat restore.out restore.err; fail "the rack exited $got, not 1"; }
  python3 - restore.out <<'PY' || fail "the killed children are not told as they ended"
import json, sys
document = json.load(open(sys.argv[1]))
assert document["exitStatus"] == 1, document["exitStatus"]
results = {r["resource"]: r for r in document["results"]}
assert results["GPIB-VXI0::0::INSTR"]["outcome"] == "verified", results["GPIB-VXI0::0::INSTR"]
assert results["GPIB-VXI0::0::INSTR"]["signal"] is None
for la in (1, 2):
    name = "GPIB-VXI0::%d::INSTR" % la
    r = results[name]
    assert r["outcome"] == "failed" and r["signal"] == "SIGKILL", r
    assert r["exitStatus"] != 0, r
    assert r["messages"][-1] == (
        "ended by SIGKILL: may still be in configuration mode; may hold its old configuration "
        "or the new one; `quillon diff b.json --resource %s` tells" % name), r["messages"]
    # The address warning it printed is a warning, never the failure's text.
    assert not any("warning" in m or m.startswith("quillon: ") for m in r["messages"]), r
    assert any("b.json was read from GPIB-VXI0::0::INSTR" in w for w in r["warnings"]), r
    # What it was writing is known: never "changes": [] for an image that may have been written.
    assert ("VXI", "Logical Address", "9") in {(c["page"], c["name"], c["after"])
                                              for c in r["changes"]}, r["changes"]
PY
  grep -q "powerLoss" transcript.jsonl || fail "the power was not lost"
  # The power was lost after the commit: the image on disk is the new one.
  edit same-image b.json state/gpib-vxi0-2.img
  cmp -s old1.img state/gpib-vxi0-1.img || edit same-image b.json state/gpib-vxi0-1.img
  ! grep -q "quillon: quillon: " restore.err || fail "quillon: twice on standard error"
  # The table: the row of the controller whose power was lost says how its child ended.
  run 1 table restore a.json gpib-vxi 0 0 gpib-vxi 0 2
  has table.out "^GPIB-VXI0::2::INSTR +[0-9.]+ s +failed: ended by SIGKILL: may still be in configuration mode; may hold its old configuration or the new one; \`quillon diff a.json --resource GPIB-VXI0::2::INSTR\` tells$"
  ! grep -q "warning" table.out || fail "a warning is the failure's text"
  ! grep -q "quillon: quillon: " table.err || fail "quillon: twice on standard error"
  ;;
smaller)
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  lines=$(wc -l <transcript.jsonl)
  # A field named twice, in the words or in a settings file, under any spelling: refused as bad
  # words, before any controller is opened.
  run 2 twice set gpib-vxi 0 0 "GPIB Primary Address=5" "gpib / gpib primary address=6"
  has twice.err 'GPIB: GPIB Primary Address is named twice: "GPIB Primary Address=5" and "gpib / gpib primary address=6"'
  printf '%s\n' '{"GPIB": {"GPIB Primary Address": "5",' ' "GPIB Primary Address": "6"}}' \
    >twice.json
  run 2 twicefile apply twice.json gpib-vxi 0 0
  has twicefile.err 'twice.json: the key "GPIB Primary Address" is given twice in one object, at line 1, column 11 and at line 2, column 2'
  # A backup whose keys repeat: refused with the key and its line.
  python3 - a.json <<'PY'
import sys
text = open(sys.argv[1]).read()
open("image.json", "w").write(text.replace('  "image":', '  "image": "00",\n  "image":', 1))
open("format.json", "w").write(text.replace('  "format":', '  "format": "other",\n  "format":', 1))
PY
  for key in image format; do
    run 1 "$key" restore "$key.json" gpib-vxi 0 0
    has "$key.err" "$key.json: the key \"$key\" is given twice in one object, at line [0-9]+, column 3 and at line [0-9]+, column 3"
  done
  [ "$(wc -l <transcript.jsonl)" -eq "$lines" ] || fail "a refused command reached the controller"
  # backup --all into a folder where no file can be made: said before any controller is read.
  run 1 nowhere backup --all /proc
  has nowhere.err "backup --all: cannot create files in /proc"
  [ "$(wc -l <transcript.jsonl)" -eq "$lines" ] || fail "backup --all read a controller first"
  ;;
rack-interrupt)
  # SIGINT while three controllers burn their images: each session ends with its close step.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1}, {"board": 0, "la": 2}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=9
  "$quillon" restore b.json gpib-vxi 0 0 gpib-vxi 0 1 gpib-vxi 0 2 >restore.out 2>restore.err &
  pid=$!
  wait_for "$after_image" 3
  lines=$(wc -l <transcript.jsonl)
  kill -INT "$pid"
  got=0
  wait "$pid" || got=$?
  [ "$got" -eq 130 ] || { cat restore.out restore.err; fail "exit $got, expected 130"; }
  for la in 0 1 2; do
    got=$(tail -n +"$((lines + 1))" transcript.jsonl | grep "GPIB-VXI0::$la::INSTR" |
      grep -o '"bytes":"36"\|"bytes":"02"' | tr '\n' ' ')
    [ "$got" = '"bytes":"36" "bytes":"02" ' ] || fail "no close step on 0::$la after the signal"
    edit same-image b.json state/gpib-vxi0-$la.img
  done
  has restore.out "^GPIB-VXI0::1::INSTR +[0-9.]+ s +interrupted: "
  ;;
settings)
  # A settings file onto three controllers, one of which refuses a value: the two others get
  # exactly those fields, the third nothing.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1}, {"board": 0, "la": 2}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit seed a.json state/gpib-vxi0-2.img ciGlobalBase=0xe8000
  cp state/gpib-vxi0-2.img old2.img
  printf '%s\n' '{"pSOS": {"Region 1 Size": "e0000"},' \
    ' "Code Instrument": {"Resource Manager Time Out": "4464"},' \
    ' "Enable Resets and States": {"SYSFAIL Monitoring State": "off"}}' >rack-settings.json
  run 1 apply apply rack-settings.json gpib-vxi 0 0 gpib-vxi 0 1 gpib-vxi 0 2
  has apply.out "^GPIB-VXI0::0::INSTR +[0-9.]+ s +written and verified$"
  has apply.out "^GPIB-VXI0::1::INSTR +[0-9.]+ s +written and verified$"
  has apply.out "^GPIB-VXI0::2::INSTR +[0-9.]+ s +refused: pSOS: Region 1 Size e0000: CFG_E_OVERLAP"
  cmp old2.img state/gpib-vxi0-2.img || fail "the refusing controller was written"
  # The refusal is told once in the plan and once in the writes; the refusing controller is
  # opened for the plan alone.
  [ "$(cat apply.out apply.err | grep -c "CFG_E_OVERLAP")" -eq 2 ] ||
    fail "the refusal is not told once a phase"
  [ "$(cat apply.out apply.err | grep -c "1 setting is refused")" -eq 2 ] ||
    fail "the refusal's summary is not told once a phase"
  [ "$(calls '"function":"viOpen",.*"GPIB-VXI0::2::INSTR"')" -eq 1 ] ||
    fail "the refusing controller was opened again"
  run 1 check diff a.json gpib-vxi 0 0 gpib-vxi 0 1 --json
  python3 - check.out <<'PY' || fail "the controllers do not hold exactly the settings"
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    got = {(c["page"], c["name"], c["after"]) for c in result["changes"]}
    want = {("pSOS", "Region 1 Size", "0xe0000"),
            ("Code Instrument", "Resource Manager Time Out", "4464"),
            ("Enable Resets and States", "SYSFAIL Monitoring State", "off")}
    assert got == want, (result["resource"], got)
PY
  # By name on one controller; a controller's own fields applied back to it.
  run 0 one set gpib-vxi 0 1 "code instrument / resource manager time out=17" --dry-run
  has one.out "Code Instrument: Resource Manager Time Out: 4464 -> 17"
  run 2 unknown set gpib-vxi 0 1 "Resource Managr Time Out=17"
  has unknown.err 'the nearest: "Code Instrument/Resource Manager Time Out"'
  run 0 own show --json gpib-vxi 0 1
  mv own.out own.json
  run 0 back apply own.json gpib-vxi 0 1
  has back.out "GPIB-VXI0::1::INSTR holds these settings already; nothing to write"
  ;;
twice)
  # A second SIGINT during the close step ends the process at once and says what that means.
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5
  "$quillon" restore b.json gpib-vxi 0 0 >restore.out 2>restore.err &
  pid=$!
  wait_for "$conf" 2
  kill -INT "$pid"
  wait_for '"bytes":"36"' 2
  kill -INT "$pid"
  got=0
  wait "$pid" || got=$?
  [ "$got" -eq 130 ] || { cat restore.err; fail "exit $got, expected 130"; }
  has restore.err "interrupted again; GPIB-VXI0::0::INSTR may still be in configuration mode"
  [ "$(calls '"bytes":"02"')" -eq 1 ] || fail "the close step went on after the second SIGINT"
  ;;
alias)
  # One controller under its alias and its address: the second session is refused whichever
  # name comes first, and only one session ever talks to the controller.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1, "alias": "dut"}'
  run 0 backup backup gpib-vxi 0 1 a.json
  edit set a.json b.json logicalAddr=5
  "$quillon" restore b.json --resource dut >first.out 2>first.err &
  first=$!
  wait_for "$conf" 2
  run 1 second restore a.json gpib-vxi 0 1
  has second.err "^quillon: GPIB-VXI0::1::INSTR is in use by another session \(process $first\)$"
  wait "$first" || { cat first.err; fail "the restore by the alias failed"; }
  edit same-image b.json state/gpib-vxi0-1.img
  "$quillon" set gpib-vxi 0 1 "VXI/Logical Address=6" >first.out 2>first.err &
  first=$!
  wait_for "$conf" 4
  run 1 third restore a.json --resource DUT
  has third.err "^quillon: GPIB-VXI0::1::INSTR \(as DUT\) is in use by another session \(process $first\)$"
  wait "$first" || { cat first.err; fail "the set failed"; }
  [ "$(calls '"bytes":"2a49444e3f"')" -eq 3 ] || fail "a refused session sent *IDN?"
  ;;
died)
  # A session killed in configuration mode: the next one says so and that it has now left it.
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5
  "$quillon" restore b.json gpib-vxi 0 0 >first.out 2>first.err &
  first=$!
  wait_for "$after_image"
  kill -KILL "$first"
  wait "$first" || true
  run 0 next show gpib-vxi 0 0
  has next.err "^quillon: warning: the last session on GPIB-VXI0::0::INSTR \(process $first, started [0-9-]+ [0-9:]+\) ended without leaving configuration mode$"
  has next.err "^quillon: note: GPIB-VXI0::0::INSTR has now left configuration mode$"
  run 0 after show gpib-vxi 0 0
  ! grep -q "last session" after.err || fail "a session that ended well was told as one that died"
  ;;
connection-lost)
  # The connection drops in the image's write: "6" and STX go out again in new sessions.
  simulator '{"board": 0, "la": 0, "faults": {"connectionLost": {"skip": 4}}}'
  printf '%s\n' '{"VXI": {"Logical Address": "5"}}' >settings.json
  run 1 apply apply settings.json gpib-vxi 0 0
  has apply.err '"6" or STX did not go out; GPIB-VXI0::0::INSTR was opened again and has left configuration mode'
  ! grep -q "may still be in configuration mode" apply.err || fail "told as still in configuration mode"
  [ "$(grep -c '"bytes":"36".*"status":"0x00000000"' transcript.jsonl)" -eq 1 ] ||
    fail "\"6\" did not reach the controller once"
  [ "$(grep -c '"bytes":"02".*"status":"0x00000000"' transcript.jsonl)" -eq 1 ] ||
    fail "STX did not reach the controller once"
  ;;
full-pipe)
  # Standard output is a pipe nobody reads, full before the restore starts: a SIGTERM still
  # ends the write's wait and the close step runs at once; the output goes out afterwards.
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5
  python3 - "$quillon" <<'PY' || fail "the restore behind a full pipe did not end as it should"
import fcntl, os, signal, subprocess, sys, time
read, write = os.pipe()
os.set_blocking(write, False)
try:
    while True:
        os.write(write, b"x" * 4096)
except BlockingIOError:
    pass
os.set_blocking(write, True)
child = subprocess.Popen([sys.argv[1], "restore", "b.json", "gpib-vxi", "0", "0"],
                         stdout=write, stderr=subprocess.DEVNULL)
os.close(write)
def calls(pattern):
    with open("transcript.jsonl") as f:
        return sum(pattern in line for line in f)
deadline = time.time() + 30
while calls('"bytes":"35"') < 1 and time.time() < deadline:
    time.sleep(0.05)
assert calls('"bytes":"35"') == 1, "the write never began"
child.send_signal(signal.SIGTERM)
deadline = time.time() + 20
while calls('"bytes":"02"') < 1 and time.time() < deadline:
    time.sleep(0.05)
assert calls('"bytes":"02"') == 1, "no close step while the pipe stayed full"
out = b""
while chunk := os.read(read, 65536):
    out += chunk
assert child.wait(timeout=20) == 143, child.returncode
assert b"Changes to GPIB-VXI0::0::INSTR" in out, out[-400:]
PY
  ;;
interrupt-*)
  # interrupt-SIGNAL-POINT: the signal reaches a restore at POINT; the step under way ends,
  # the close step runs, the image is the old one or the new one.
  signal=$(cut -d- -f2 <<<"$scenario")
  point=$(cut -d- -f3 <<<"$scenario")
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 factory.json
  edit seed factory.json state/gpib-vxi0-0.img logicalAddr=3
  cp state/gpib-vxi0-0.img old.img
  edit set factory.json b.json logicalAddr=5
  "$quillon" restore b.json gpib-vxi 0 0 >restore.out 2>restore.err &
  pid=$!
  case $point in
  open) wait_for "$conf" 2 ;;         # in the opening's waits
  image) wait_for "$after_image" ;;  # in the burn after the image
  readback) wait_for "$conf" 3 ;;    # in the read-back's waits
  esac
  lines=$(wc -l <transcript.jsonl)
  kill -s "$signal" "$pid"
  got=0
  wait "$pid" || got=$?
  want=$((128 + $(kill -l "$signal")))
  [ "$got" -eq "$want" ] || { cat restore.out restore.err; fail "exit $got, expected $want"; }
  has restore.err "interrupted; GPIB-VXI0::0::INSTR left configuration mode"
  closed_after "$lines"
  case $point in
  open)
    cmp old.img state/gpib-vxi0-0.img || fail "the image changed"
    has restore.err "nothing was written to GPIB-VXI0::0::INSTR"
    ;;
  image)
    edit same-image b.json state/gpib-vxi0-0.img
    has restore.err "written to GPIB-VXI0::0::INSTR but not read back; run quillon diff b.json --resource GPIB-VXI0::0::INSTR to see what it holds"
    [ "$(calls "$conf")" -eq 2 ] || fail "a read-back began after the signal"
    ;;
  readback)
    edit same-image b.json state/gpib-vxi0-0.img
    has restore.out "Written and read back"
    ;;
  esac
  ! ls state | grep -v '\.img$' || fail "a temporary file was left beside the image"
  ;;
set-interrupted)
  # A set cut in the burn after its image: there is no backup to compare with, so the advice
  # is to look at the controller itself, and that advice works.
  simulator '{"board": 0, "la": 0}'
  "$quillon" set gpib-vxi 0 0 "VXI/Logical Address=5" >set.out 2>set.err &
  pid=$!
  wait_for "$after_image"
  kill -s INT "$pid"
  got=0
  wait "$pid" || got=$?
  [ "$got" -eq 130 ] || { cat set.out set.err; fail "exit $got, expected 130"; }
  has set.err "written to GPIB-VXI0::0::INSTR but not read back; run quillon show --resource GPIB-VXI0::0::INSTR to see what it holds$"
  run 0 advice show --resource GPIB-VXI0::0::INSTR
  has advice.out "^  Logical Address +5$"
  ;;
silent)
  # A resource with no instrument behind it, a controller that does not answer and one whose
  # reply cannot be read have failed; only a firmware too old, read from a real reply, is not
  # configurable, which backup --all passes over as done.
  simulator '{"board": 0, "la": 0}, {"board": 0, "la": 1, "faults": {"read": "0xBFFF0015"}},
    {"board": 0, "la": 2, "faults": {"unparseableReply": true}},
    {"board": 0, "la": 3, "faults": {"oldFirmware": true}}'
  mkdir saved
  run 1 all backup --all saved --json
  outcomes all.out 'GPIB-VXI0::0::INSTR=saved GPIB-VXI0::1::INSTR=failed
    GPIB-VXI0::2::INSTR=failed GPIB-VXI0::3::INSTR=not configurable' 1
  # resource, outcome, what standard error says
  while IFS='|' read -r la want why; do
    name=GPIB-VXI0::$la::INSTR
    run 1 "backup$la" backup --resource "$name" "b$la.json" --json
    outcomes "backup$la.out" "$name=$want" 1
    [ ! -e "b$la.json" ] || fail "backup of $name wrote a file"
    run 2 "diff$la" diff saved/gpib-vxi0-0.json --resource "$name" --json
    outcomes "diff$la.out" "$name=$want" 2
    run 1 "show$la" show --resource "$name" --json
    [ ! -s "show$la.out" ] || fail "show --json printed a document for $name"
    for command in backup diff show; do has "$command$la.err" "$why"; done
  done <<'ROWS'
5|failed|VI_ERROR_RSRC_NFOUND: no instrument answers at GPIB-VXI0::5::INSTR
1|failed|VI_ERROR_TMO: GPIB-VXI0::1::INSTR did not answer in time
2|failed|Error parsing \*IDN\? response
3|not configurable|SW Ver A.6 HW Rev C\) does not support hardware configuration
ROWS
  ;;
info)
  simulator '{"board": 0, "la": 0}, {"board": 2, "la": 9, "faults": {"oldFirmware": true}},
    {"board": 3, "la": 1, "idn": "Tessel,GPIB-VXI,\u001b[31mX\u0007,SW Ver A.7 HW Rev C"}'
  run 0 info info
  # What the controller answers reaches the terminal with its control characters spelled out.
  has info.out 'identification: Tessel,GPIB-VXI,\\x1b\[31mX\\x07,SW Ver A.7 HW Rev C'
  ! grep -q $'\x1b\|\x07' info.out || fail "a control character reached the output"
  run 0 shown show gpib-vxi 3 1
  has shown.out 'Identification:  Tessel,GPIB-VXI,\\x1b\[31mX\\x07'
  # A status is told by name, with what to do.
  run 1 absent show gpib-vxi 0 1
  has absent.err "VI_ERROR_RSRC_NFOUND: no instrument answers at GPIB-VXI0::1::INSTR; quillon info lists what the VISA library finds"
  # The status explained is the call's own, not one a name in the message seems to give.
  run 1 odd show --resource 'GPIB-VXI0::returned 0xbfff0015::INSTR'
  has odd.err "^quillon: VI_ERROR_INV_RSRC_NAME: GPIB-VXI0::returned 0xbfff0015::INSTR is no VISA resource name"
  ! grep -q VI_ERROR_TMO odd.err || fail "a status was read out of the resource name"
  has info.out "functions: +all ten present"
  has info.out "GPIB-VXI instruments \(GPIB-VXI\?\*INSTR\): 3"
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
