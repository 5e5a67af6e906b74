#!/usr/bin/env bash
# collection.sh SOURCE OUT: builds the collection at SOURCE with ansible-galaxy into OUT and
# installs the archive into OUT/collections, as a station would install it; ansible-doc then
# reads each module's documentation from the installed copy.
set -euo pipefail
source=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
ansible-galaxy collection build --force --output-path "$out" "$source"
archive=$(ls "$out"/tessel-quillon-*.tar.gz)
ansible-galaxy collection install --force -p "$out/collections" "$archive"
export ANSIBLE_COLLECTIONS_PATH=$out/collections
for module in config backup facts; do
  ansible-doc "tessel.quillon.$module" >"$out/$module.doc"
  grep -q "EXAMPLES" "$out/$module.doc" || { cat "$out/$module.doc"; exit 1; }
done
# The archive holds the modules and no test output.
tar -tzf "$archive" >"$out/contents"
for file in plugins/modules/config.py plugins/modules/backup.py plugins/modules/facts.py \
  plugins/action/backup.py plugins/module_utils/quillon.py meta/runtime.yml README.md; do
  grep -qx "$file" "$out/contents" || { echo "FAIL: the archive lacks $file"; exit 1; }
done
! grep -q '__pycache__\|tests/output' "$out/contents" || { echo "FAIL: the archive holds test output"; exit 1; }
echo "collection built and installed"
