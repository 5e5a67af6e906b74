#!/usr/bin/env bash
# sanity.sh COLLECTION PYTHON WORK: ansible-test sanity on a copy of the collection in WORK.
# ansible-test runs the tests it can without the network; for the others it would make a
# virtual environment from downloads, so their own checkers run here on Debian's packages with
# ansible-test's settings: validate-modules, pep8 (pycodestyle), yamllint and runtime-metadata.
# The collection's tests/sanity/ignore-X.Y.txt holds for both. The copy is made outside the
# repository: inside a git work tree, ansible-test tests only the files git tracks.
set -euo pipefail
source=$1
python=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
# A temporary folder away from the repository (see above).
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
copy=$top/ansible_collections/tessel/quillon
mkdir -p "$copy"
cp -r "$source"/. "$copy"
find "$copy" -name __pycache__ -prune -exec rm -rf {} +
rm -rf "$copy/tests/output"
cd "$copy"
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
sanity=$("$python" -c 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))')/_util/controller/sanity
ansible_version=$("$python" -c 'from ansible.release import __version__ as v; print(".".join(v.split(".")[:2]))')
ignore=tests/sanity/ignore-$ansible_version.txt
# The tests that need a virtual environment of downloaded packages, as this version lists them.
needs_downloads=" ansible-doc changelog import pep8 pylint validate-modules yamllint "
needs_downloads+=" runtime-metadata pslint integration-aliases mypy "
skips=()
for test in $(ansible-test sanity --list-tests 2>/dev/null); do
  [[ $needs_downloads == *" $test "* ]] && skips+=(--skip-test "$test")
done
ansible-test sanity --local --python "$version" --color no "${skips[@]}" >"$work/ansible-test.out" 2>&1 ||
  { cat "$work/ansible-test.out"; echo "FAIL: ansible-test sanity"; exit 1; }
grep -v 'Using locale' "$work/ansible-test.out" || true

status=0
# Errors that the ignore file does not name: "PATH CODE: message" lines.
unignored() {
  "$python" - "$ignore" "$1" <<'PY'
import sys
ignored = set()
try:
    for line in open(sys.argv[1]):
        line = line.split('#', 1)[0].split()
        if len(line) == 2:
            ignored.add((line[0], line[1]))
except FileNotFoundError:
    pass
bad = [l for l in open(sys.argv[2]).read().splitlines()
       if l and (l.split()[0], l.split()[1].rstrip(':')) not in ignored]
if bad:
    print('\n'.join(bad))
sys.exit(1 if bad else 0)
PY
}

modules=(plugins/modules/*.py)
ANSIBLE_COLLECTIONS_PATH=$top "$python" "$sanity/validate-modules/validate.py" --format json \
  --arg-spec --collection ansible_collections/tessel/quillon \
  --collection-version "$(sed -n 's/^version: //p' galaxy.yml)" "${modules[@]}" >"$work/vm.json" ||
  [ $? -eq 3 ] # 3: it found errors
# An action plugin is documented by its module (action-plugin-docs checks that).
"$python" - "$work/vm.json" >"$work/vm.txt" <<'PY'
import json, sys
for path in sys.argv[1:]:
    for name, found in json.load(open(path)).items():
        for error in found['errors'] + found['warnings']:
            print('%s validate-modules:%s: %s' % (name, error['code'], error['msg']))
PY
echo 'Running validate-modules (Debian packages)'
unignored "$work/vm.txt" || status=1

echo 'Running pep8 (pycodestyle, Debian packages)'
mapfile -t python_files < <(find plugins tests -name '*.py' | sort)
"$python" -m pycodestyle --max-line-length 160 --config /dev/null \
  --ignore "$(grep -v '^#' "$sanity/pep8/current-ignore.txt" | grep . | sort | paste -sd,)" \
  "${python_files[@]}" | sed -E 's/^([^:]+):([0-9]+):[0-9]+: ([A-Z][0-9]+)/\1 pep8:\3: line \2:/' >"$work/pep8.txt" || true
unignored "$work/pep8.txt" || status=1

echo 'Running yamllint (Debian packages)'
find . -name '*.yml' -not -path './tests/output/*' | sed 's|^\./||' >"$work/yaml-files"
printf '%s\n' "${modules[@]}" >>"$work/yaml-files"
"$python" "$sanity/yamllint/yamllinter.py" <"$work/yaml-files" >"$work/yamllint.json"
"$python" - "$work/yamllint.json" >"$work/yamllint.txt" <<'PY'
import json, sys
for message in json.load(open(sys.argv[1])).get('messages', []):
    print('%s yamllint:%s: %s' % (message['path'], message['code'], message['message']))
PY
unignored "$work/yamllint.txt" || status=1
echo 'Running runtime-metadata (Debian packages)'
"$python" "$sanity/code-smell/runtime-metadata.py" meta/runtime.yml |
  sed -E 's/^([^:]+):[0-9]+:[0-9]+: /\1 runtime-metadata: /' >"$work/runtime-metadata.txt"
unignored "$work/runtime-metadata.txt" || status=1
[ "$status" -eq 0 ] && echo "sanity: clean"
exit "$status"
