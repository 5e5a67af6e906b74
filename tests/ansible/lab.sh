#!/usr/bin/env bash
# lab.sh SCENARIO QUILLON SIM_VISA_DIR WORK_DIR COLLECTIONS: runs the collection's modules with
# ansible-playbook on stations of this machine (a local connection each), every station its own
# simulated rack, state and lock folder, the collection as ansible-galaxy installed it into
# COLLECTIONS. Fails with a message at the first check that does not hold.
set -euo pipefail
scenario=$1
quillon=$2
sim_visa=$3
work=$4
export ANSIBLE_COLLECTIONS_PATH=$5
here=$(cd "$(dirname "$0")" && pwd)
edit() { python3 "$here/../host/backup_edit.py" "$@"; }
check() { python3 "$here/check_run.py" "$@"; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_REMOTE_TEMP=$work/ansible-tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_FORKS=8 ANSIBLE_HOST_KEY_CHECKING=0

fail() {
  printf 'FAIL: %s\n' "$*"
  exit 1
}

# has FILE PATTERN: FILE matches the extended regular expression.
has() {
  grep -Eq -- "$2" "$1" || { cat "$1"; fail "$1 does not match /$2/"; }
}

# The commands of the protocol as the transcript shows their bytes.
conf='"bytes":"434f4e46"'
announce='"bytes":"39"'
after_image='"bytes":"35"'

# calls STATION PATTERN: how many calls of the station's transcript match PATTERN.
calls() {
  local n
  n=$(grep -c -- "$2" "$1/transcript.jsonl" 2>/dev/null) || true
  echo "${n:-0}"
}

# wait_for STATION PATTERN N: waits until the station's transcript holds N calls matching it.
wait_for() {
  for _ in $(seq 600); do
    [ "$(calls "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.1
  done
  fail "the transcript of $1 never held $3 calls matching $2"
}

# stations N CONTROLLERS: stations s1..sN, each a simulated rack of CONTROLLERS (the
# simulator's list), in the inventory.
stations() {
  local n=$1 controllers=$2 resources=$3
  printf 'stations:\n  hosts:\n' >inventory.yml
  for i in $(seq "$n"); do
    mkdir -p "s$i/state"
    printf '{"stateDir": "state", "transcript": "transcript.jsonl", "controllers": [%s]}\n' \
      "$controllers" >"s$i/sim.json"
    cat >>inventory.yml <<EOF
    s$i:
      ansible_connection: local
      ansible_python_interpreter: /usr/bin/python3
      quillon_program: $quillon
      station_dir: $work/s$i
      controllers: $resources
      station_environment:
        TESSEL_SIM_CONFIG: $work/s$i/sim.json
        LD_LIBRARY_PATH: $sim_visa
        QUILLON_LOCK_DIR: $work/s$i/locks
EOF
  done
}

# factory: a backup of a fresh controller, from which the stations' images are seeded.
factory() {
  mkdir -p seed/state
  printf '{"stateDir": "state", "controllers": [{"board": 0, "la": 0}]}\n' >seed/sim.json
  TESSEL_SIM_CONFIG=$work/seed/sim.json LD_LIBRARY_PATH=$sim_visa QUILLON_LOCK_DIR=$work/seed \
    "$quillon" backup -q gpib-vxi 0 0 factory.json >/dev/null
}

# playbook NAME STATUS PLAYBOOK ARGS...: runs it with the json callback into NAME.json.
playbook() {
  local name=$1 want=$2 got=0
  shift 2
  ANSIBLE_STDOUT_CALLBACK=results_json ANSIBLE_CALLBACK_PLUGINS=$here/callback_plugins ansible-playbook -i inventory.yml "$@" \
    >"$name.json" 2>"$name.err" || got=$?
  if [ "$got" -ne "$want" ]; then
    cat "$name.json" "$name.err"
    fail "ansible-playbook $* exited $got, expected $want"
  fi
}

two='{"board": 0, "la": 0}, {"board": 0, "la": 1}'
pair='[GPIB-VXI0::0::INSTR, GPIB-VXI0::1::INSTR]'
settings='{"rack_settings": {"pSOS/Region 1 Size": "e0000", "Resource Manager Time Out": "4464",
  "SYSFAIL Monitoring State": false}}'

case $scenario in
lab)
  # Four stations of two controllers; one of station 4's refuses the settings.
  stations 4 "$two" "$pair"
  factory
  edit seed factory.json s4/state/gpib-vxi0-1.img ciGlobalBase=0xe8000
  cp s4/state/gpib-vxi0-1.img s4-old.img
  playbook first 2 "$here/lab.yml" -e "$settings"
  for s in s1 s2 s3; do
    check first.json $s changed=1 failures=0 'json~"outcome": "verified"'
    [ "$(calls $s "$announce")" -eq 2 ] || fail "$s: not one write to each controller"
  done
  check first.json s4 failures=1 \
    'msg~GPIB-VXI0::1::INSTR: refused: .*pSOS: Region 1 Size e0000: CFG_E_OVERLAP' \
    'msg~^quillon exited 1' 'json~"rc": 1'
  [ "$(calls s4 "$announce")" -eq 1 ] || fail "s4: not one write, to the controller that takes it"
  cmp s4-old.img s4/state/gpib-vxi0-1.img || fail "the refusing controller was written"
  # The second run finds every controller holding its settings: nothing is sent to write.
  playbook second 2 "$here/lab.yml" -e "$settings"
  for s in s1 s2 s3; do
    check second.json $s changed=0 failures=0 'json~"outcome": "nothing to write"'
    [ "$(calls $s "$announce")" -eq 2 ] || fail "$s: the second run wrote"
  done
  check second.json s4 changed=0 failures=1 'msg~CFG_E_OVERLAP'
  [ "$(calls s4 "$announce")" -eq 1 ] || fail "s4: the second run wrote"
  # Check mode with a diff: the plan, each controller's fields before and after, no write.
  got=0
  ansible-playbook -i inventory.yml "$here/lab.yml" --check --diff --limit s1,s2 -e \
    '{"rack_settings": {"Resource Manager Time Out": "17", "pSOS/Region 1 Size": "e0000"}}' \
    >check.out 2>&1 || got=$?
  [ "$got" -eq 0 ] || { cat check.out; fail "the check run exited $got"; }
  has check.out '^--- before: GPIB-VXI0::1::INSTR$'
  has check.out '^-Code Instrument / Resource Manager Time Out: 4464$'
  has check.out '^\+Code Instrument / Resource Manager Time Out: 17$'
  ! grep -q 'Region 1 Size' check.out || fail "a field the controller holds is in the diff"
  has check.out '^s1 +: ok=1 +changed=1 '
  for s in s1 s2; do
    [ "$(calls $s "$announce")" -eq 2 ] || fail "$s: the check run wrote"
  done
  ;;
interrupt)
  # Ctrl-C while both stations' controllers burn their images: every session ends with its
  # close step before its quillon exits, none cut short by a second signal.
  stations 2 "$two" "$pair"
  # As at a terminal: ansible-playbook in a process group of its own, with SIGINT's default
  # action, which a shell's background command would ignore.
  setsid python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' ansible-playbook -i inventory.yml "$here/lab.yml" -e "$settings" \
    >run.out 2>&1 &
  pid=$!
  for s in s1 s2; do wait_for $s "$after_image" 2; done
  for s in s1 s2; do wc -l <$s/transcript.jsonl >$s.lines; done
  kill -INT -- "-$pid"
  wait "$pid" || true
  # Ctrl-C again once every close step has begun: it reaches the modules, still waiting for
  # their quillon, which must not get it.
  for s in s1 s2; do wait_for $s '"bytes":"36"' 2; done
  kill -INT -- "-$pid" 2>/dev/null || true
  for s in s1 s2; do
    for la in 0 1; do
      # The close step, "6" then STX, follows the signal on each controller.
      for _ in $(seq 300); do
        got=$(tail -n +"$(($(cat $s.lines) + 1))" $s/transcript.jsonl |
          grep "GPIB-VXI0::$la::INSTR" | grep -o '"bytes":"36"\|"bytes":"02"' | tr '\n' ' ' || true)
        [ "$got" = '"bytes":"36" "bytes":"02" ' ] && break
        sleep 0.1
      done
      [ "$got" = '"bytes":"36" "bytes":"02" ' ] ||
        { cat run.out; fail "$s 0::$la: no close step after the signal: $got"; }
      # No read-back began after the signal: the session ended with the step under way.
      ! tail -n +"$(($(cat $s.lines) + 1))" $s/transcript.jsonl | grep "GPIB-VXI0::$la::INSTR" |
        grep -q "$conf" || fail "$s 0::$la: a read-back began after the signal"
    done
  done
  has run.out 'User interrupted execution'
  ;;
station)
  # Two stations; station 2 also lists a controller too old to configure.
  stations 2 "$two" "$pair"
  printf '{"stateDir": "state", "transcript": "transcript.jsonl", "controllers": [%s, %s]}\n' \
    "$two" '{"board": 1, "la": 5, "faults": {"oldFirmware": true}}' >s2/sim.json
  factory
  # Each controller holds an image of its own, which its backup must hold.
  for s in s1 s2; do
    for la in 0 1; do edit seed factory.json $s/state/gpib-vxi0-$la.img logicalAddr=$((la + 3)); done
  done
  mkdir fetched
  playbook facts 0 "$here/station.yml" -e fetch_dir="$work/fetched"
  check facts.json s2 changed=1 fact:GPIB-VXI1::5::INSTR=false fact:GPIB-VXI0::1::INSTR=true \
    'json~"identification": "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C"' \
    'json~"manufacturer": "Tessel simulated VISA"' file:gpib-vxi0-0.json=true
  check facts.json s1 changed=1 fact:GPIB-VXI0::0::INSTR=true file:gpib-vxi0-1.json=true
  for s in s1 s2; do
    for la in 0 1; do
      edit same-image "$s/backups/gpib-vxi0-$la.json" "$s/state/gpib-vxi0-$la.img"
      cmp "$s/backups/gpib-vxi0-$la.json" "fetched/$s/gpib-vxi0-$la.json" ||
        fail "$s: the fetched file is not the station's"
    done
  done
  [ ! -e s2/backups/gpib-vxi1-5.json ] || fail "a controller too old to configure was saved"
  # A fetched file is made as the umask makes files.
  mode=$(stat -c %a fetched/s1/gpib-vxi0-0.json)
  [ "$mode" = "$(printf '%o' $((0666 & ~0$(umask))))" ] || fail "a fetched file's mode is $mode"
  # Unchanged controllers leave their files as they were; one changed controller, its file.
  cp -a s1/backups s1-before
  cp -a fetched fetched-before
  edit seed factory.json s2/state/gpib-vxi0-1.img logicalAddr=7
  playbook again 0 "$here/station.yml" -e fetch_dir="$work/fetched"
  check again.json s1 changed=0
  check again.json s2 changed=1 file:gpib-vxi0-1.json=true file:gpib-vxi0-0.json=false
  diff -r s1-before s1/backups || fail "s1's files were rewritten"
  cmp fetched-before/s2/gpib-vxi0-0.json fetched/s2/gpib-vxi0-0.json ||
    fail "s2's unchanged file was fetched anew"
  edit same-image fetched/s2/gpib-vxi0-1.json s2/state/gpib-vxi0-1.img
  # Nothing changed since: no station changed, the one with a controller skipped neither.
  playbook steady 0 "$here/station.yml" -e fetch_dir="$work/fetched"
  check steady.json s1 changed=0
  check steady.json s2 changed=0 'json~"outcome": "not configurable"'
  # Another controller's backup, planned in check mode: with keep_addresses the station's
  # controller keeps its own logical address, and holds the rest already.
  edit set factory.json other.json logicalAddr=9
  restore() {
    TESSEL_SIM_CONFIG=$work/s1/sim.json LD_LIBRARY_PATH=$sim_visa QUILLON_LOCK_DIR=$work/s1/locks \
      ansible -i inventory.yml s1 --check --diff -m tessel.quillon.config -a "{\"quillon_path\": \"$quillon\",
      \"targets\": [\"GPIB-VXI0::0::INSTR\"], \"backup_file\": \"$work/other.json\"$1}" >"$2" 2>&1 ||
      { cat "$2"; fail "the restore's plan failed"; }
  }
  restore ', "keep_addresses": true' kept.out
  has kept.out '^s1 \| SUCCESS'
  has kept.out '"outcome": "nothing to write"'
  restore '' moved.out
  has moved.out '^s1 \| CHANGED'
  has moved.out '^\+VXI / Logical Address: 9$'
  [ "$(calls s1 "$announce")" -eq 0 ] || fail "a planned restore wrote"
  # A controller in use by another session fails that station alone, with the lock's message.
  opened=$(calls s1 "$conf")
  TESSEL_SIM_CONFIG=$work/s1/sim.json LD_LIBRARY_PATH=$sim_visa QUILLON_LOCK_DIR=$work/s1/locks \
    "$quillon" restore -q other.json gpib-vxi 0 1 >other.out 2>&1 &
  other=$!
  wait_for s1 "$conf" $((opened + 1))
  playbook locked 2 "$here/lab.yml" -e "$settings"
  check locked.json s1 failures=1 \
    "msg~GPIB-VXI0::1::INSTR: in use: GPIB-VXI0::1::INSTR is in use by another session \\(process $other\\)"
  check locked.json s2 failures=0 changed=1
  wait "$other" || { cat other.out; fail "the other session failed"; }
  ;;
*)
  fail "no scenario $scenario"
  ;;
esac
echo "scenario $scenario: passed"
