#!/usr/bin/env bash
# cli_scenario.sh SCENARIO QUILLON_EXE WORK_DIR: one scenario of quillon.exe's command line
# under Wine against the simulated controller (the visa32.dll beside quillon.exe), in a fresh
# WORK_DIR, with the protocol's real waits. Fails with a message at the first check that does
# not hold. WINEPREFIX is the caller's (scripts/test-windows makes one).
#
#   round-trip  backup, set, diff, restore and diff again
#   files       a file written whole keeps its attributes; a read-only one and a folder are
#               refused; a link's target is replaced, the link and other hard links kept; a name
#               beyond the ANSI code page is kept; the VISA library chosen with --visa-library is
#               the one the module binds
#   lock        a second session on a controller in use is refused before it reaches VISA,
#               under another spelling of its name too; the first one's holds
#   rack        a restore onto four controllers at once, one with a write fault: each one's
#               outcome, and the faulty one keeps its image
set -euo pipefail
scenario=$1
quillon=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
edit() { python3 "$here/../host/backup_edit.py" "$@"; }
rm -rf "$work"
mkdir -p "$work/state"
cd "$work"
export WINEDEBUG=-all QT_QPA_PLATFORM=offscreen
# Unix paths: Wine's current drive is Z:, the root of the file system, so they name the same
# files inside.
export TESSEL_SIM_CONFIG=$work/sim.json
export QUILLON_LOCK_DIR=$work/locks

fail() {
  printf 'FAIL: %s\n' "$*"
  exit 1
}

# run STATUS NAME ARGUMENTS...: runs quillon.exe, its output in NAME.out and NAME.err (without
# the carriage returns of Windows' text mode).
run() {
  local want=$1 name=$2
  shift 2
  local got=0
  wine "$quillon" "$@" >"$name.out" 2>"$name.err" || got=$?
  sed -i 's/\r$//' "$name.out" "$name.err"
  if [ "$got" -ne "$want" ]; then
    printf '%s\n' "--- stdout" && cat "$name.out" && printf '%s\n' "--- stderr" && cat "$name.err"
    fail "quillon.exe $* exited $got, expected $want"
  fi
}

has() {
  grep -Eq -- "$2" "$1" || { cat "$1"; fail "$1 does not match /$2/"; }
}

# same_image A.json B.json: the two backups hold one image.
same_image() {
  python3 -c 'import json, sys; sys.exit(len({json.load(open(f))["image"] for f in sys.argv[1:]}) != 1)' "$@"
}

calls() { grep -c -- "$1" transcript.jsonl || true; }

wait_for() {
  local n=${2:-1}
  for _ in $(seq 600); do
    [ "$(calls "$1")" -ge "$n" ] && return 0
    sleep 0.1
  done
  fail "the transcript never held $n calls matching $1"
}

# attrib ARGUMENTS...: Windows' attrib on files of the work folder.
attrib() { wine cmd /c attrib "$@" 2>/dev/null | tr -d '\r'; }
# attributes FILE: the letters of FILE's attributes as attrib shows them.
attributes() { attrib "$1" | sed 's/^\(.\{10\}\).*/\1/'; }

simulator() {
  printf '{"stateDir": "state", "transcript": "transcript.jsonl", "controllers": [%s]}\n' "$1" \
    >sim.json
}

conf='"bytes":"434f4e46"'
announce='"bytes":"39"'

case $scenario in
round-trip)
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  has backup.out "Saved the configuration of GPIB-VXI0::0::INSTR in a.json"
  run 0 set set gpib-vxi 0 0 "Logical Address=7" "Servant Area Value=9"
  has set.out "VXI: Logical Address: 0 -> 7"
  has set.out "Servant Area and DC Devices: Servant Area Value: 0 -> 9"
  run 1 differ diff a.json gpib-vxi 0 0
  has differ.out "VXI: Logical Address: 0 -> 7"
  run 0 restore restore a.json gpib-vxi 0 0
  has restore.out "VXI: Logical Address: 7 -> 0"
  has restore.out "Written and read back: GPIB-VXI0::0::INSTR holds the configuration of a.json"
  edit same-image a.json state/gpib-vxi0-0.img
  run 0 same diff a.json gpib-vxi 0 0
  [ "$(calls "$announce")" -eq 2 ] || fail "not two writes"
  ;;
files)
  # A backup over an existing file replaces it whole and keeps its attributes; one over a
  # read-only file, or a folder, is refused and changes nothing.
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5
  # A killed writer's temporary (nobody has it open, written long ago) is removed by the next
  # write into its folder; a fresh one may be a live writer's and stays.
  echo partial >.quillon-Abc123.tmp
  touch -d '-1 hour' .quillon-Abc123.tmp
  echo partial >.quillon-Fresh1.tmp
  cp b.json kept.json
  attrib +h kept.json >/dev/null
  before=$(attributes kept.json)
  case $before in *H*) ;; *) fail "Wine keeps no attributes here: $before" ;; esac
  run 0 over backup gpib-vxi 0 0 kept.json
  same_image a.json kept.json || fail "kept.json does not hold the controller's configuration"
  [ "$(attributes kept.json)" = "$before" ] ||
    fail "the replaced file's attributes changed: $before -> $(attributes kept.json)"
  cp b.json locked.json
  attrib +r locked.json >/dev/null
  run 1 readonly backup gpib-vxi 0 0 locked.json
  has readonly.err "cannot replace locked.json: the file is read-only"
  cmp b.json locked.json || fail "the read-only file was changed"
  mkdir folder.json
  run 1 folder backup gpib-vxi 0 0 folder.json
  has folder.err "cannot replace folder.json: not a regular file \(a folder\)"
  [ ! -e .quillon-Abc123.tmp ] || fail "a killed writer's temporary was left"
  [ -e .quillon-Fresh1.tmp ] || fail "a fresh temporary was removed"
  rm .quillon-Fresh1.tmp
  ! ls -a | grep -q '^\.quillon-' || fail "a temporary file was left: $(ls -a)"
  # Through a symbolic link its target is replaced and the link stays; another hard link to
  # the old file keeps the old content.
  cp b.json target.json
  ln -s target.json link.json
  ln target.json hard.json
  run 0 linked backup gpib-vxi 0 0 link.json
  [ -L link.json ] && [ "$(readlink link.json)" = target.json ] || fail "the link was replaced"
  same_image a.json target.json || fail "the link's target was not replaced"
  cmp b.json hard.json || fail "the other hard link lost its old content"
  # A name beyond the ANSI code page, as given.
  run 0 named backup gpib-vxi 0 0 "Ωmega-é.json"
  has named.out "in Ωmega-é.json$"
  same_image a.json "Ωmega-é.json" || fail "Ωmega-é.json was not written under its name"
  # Another copy of the VISA library, chosen on the command line, is the one the module binds.
  mkdir other
  cp "$(dirname "$quillon")/visa32.dll" other/
  run 0 chosen --visa-library other/visa32.dll info
  has chosen.out "bound to: +Z:.*\\\\other\\\\visa32.dll"
  has chosen.out "resolved to: +Z:.*\\\\other\\\\visa32.dll"
  has chosen.out "GPIB-VXI0::0::INSTR"
  run 2 misnamed --visa-library other/nope.dll info
  has misnamed.err "the file must be named visa32.dll"
  ;;
lock)
  simulator '{"board": 0, "la": 0}'
  run 0 backup backup gpib-vxi 0 0 a.json
  edit set a.json b.json logicalAddr=5
  wine "$quillon" restore b.json gpib-vxi 0 0 >first.out 2>first.err &
  first=$!
  wait_for "$conf" 2
  opened=$(calls viOpenDefaultRM)
  # The holder's process, as the lock file names it.
  holder=$(cut -d' ' -f1 locks/gpib-vxi0-0.lock)
  [ -n "$holder" ] || fail "the lock file names no holder"
  run 1 second restore a.json gpib-vxi 0 0
  has second.err "^quillon: GPIB-VXI0::0::INSTR is in use by another session \(process $holder\)$"
  run 1 third show --resource gpib-vxi::0
  has third.err "gpib-vxi::0 is in use by another session \(process $holder\)"
  [ "$(calls viOpenDefaultRM)" -eq "$opened" ] || fail "a refused session reached VISA"
  got=0
  wait "$first" || got=$?
  sed -i 's/\r$//' first.out first.err
  [ "$got" -eq 0 ] || { cat first.out first.err; fail "the first restore exited $got"; }
  has first.out "Written and read back: GPIB-VXI0::0::INSTR holds the configuration of b.json"
  edit same-image b.json state/gpib-vxi0-0.img
  # The lock went with its process: the next session may begin.
  run 0 after show gpib-vxi 0 0
  # What is no lock file, or no folder of them, is refused before VISA is reached.
  opened=$(calls viOpenDefaultRM)
  mkdir locks/gpib-vxi0-7.lock
  run 1 folder show gpib-vxi 0 7
  has folder.err "the lock file .*gpib-vxi0-7.lock is not a regular file"
  touch not-a-folder
  QUILLON_LOCK_DIR=$work/not-a-folder run 1 file show gpib-vxi 0 0
  has file.err "the lock folder .*not-a-folder is not a folder"
  [ "$(calls viOpenDefaultRM)" -eq "$opened" ] || fail "a session without its lock reached VISA"
  ;;
rack)
  # One backup onto four controllers at once, each in a child quillon.exe: one with a write
  # fault, one holding it already.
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
  # The table, without --json, and the children's messages without the carriage returns of
  # their text mode.
  run 1 table restore b.json gpib-vxi 0 1 gpib-vxi 0 2 --dry-run
  has table.out "^GPIB-VXI0::1::INSTR +[0-9.]+ s +nothing to write$"
  has table.out "^GPIB-VXI0::2::INSTR +[0-9.]+ s +failed: "
  has table.err "^quillon: GPIB-VXI0::2::INSTR: viWrite of 0x02 returned 0xbfff003e$"
  ! grep -qF '\r' table.out table.err || fail "a child's carriage return is shown"
  ;;
*)
  fail "no scenario $scenario"
  ;;
esac
