#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: backup
short_description: Every controller of a station saved in backup files
description:
  - Saves the configuration of every GPIB-VXI controller the station's VISA library lists, one
    backup file each named from its resource name (C(gpib-vxi0-5.json)), through
    C(quillon backup --all). A controller too old to configure is listed and skipped.
  - Into C(dest), a folder on the station, and/or fetched to the control node into
    C(fetch)/C(<inventory hostname>)/.
  - A file is replaced only when the image it holds changed, and the task is C(changed) only
    then; a controller that holds what its file holds leaves the file as it was.
  - A controller that cannot be read fails the task with quillon's words; the others are saved.
version_added: 1.0.0
author:
  - Tessel maintainers (@tessel)
extends_documentation_fragment:
  - tessel.quillon.quillon
options:
  dest:
    description:
      - The folder on the station the files are kept in; made when missing.
    type: path
  fetch:
    description:
      - A folder on the control node; each station's files go into a folder of its own, named
        after the host in the inventory.
    type: path
  jobs:
    description:
      - At most this many controllers at once (C(--jobs)); every one when not given.
    type: int
notes:
  - Supports check mode, in which the controllers are read and no file is written.
  - At least one of C(dest) and C(fetch) is needed.
requirements:
  - quillon on the station
'''

EXAMPLES = r'''
- name: Every controller's configuration kept on the station
  tessel.quillon.backup:
    dest: /var/lib/tessel/backups

- name: And in the control node's repository, a folder per station
  tessel.quillon.backup:
    fetch: "{{ playbook_dir }}/backups"
'''

RETURN = r'''
changed:
  description: Whether a file's image changed (or, in check mode, would).
  returned: always
  type: bool
files:
  description: Each controller saved.
  returned: always
  type: list
  elements: dict
  contains:
    resource:
      description: The controller.
      type: str
    name:
      description: The file's name.
      type: str
      sample: gpib-vxi0-5.json
    path:
      description: The file on the station (C(dest)), or on the control node (C(fetch)).
      type: str
    changed:
      description: Whether its image changed.
      type: bool
controllers:
  description: Each controller as quillon reports it, with its outcome and messages.
  returned: always
  type: list
  elements: dict
rc:
  description: quillon's exit status.
  returned: always
  type: int
'''

import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q


def main():
    spec = dict(dest=dict(type='path'), fetch=dict(type='path'))
    spec.update(q.common_argument_spec())
    module = AnsibleModule(argument_spec=spec, required_one_of=[('dest', 'fetch')],
                           supports_check_mode=True)
    dest = module.params['dest']
    fetch = module.params['fetch']
    if dest and os.path.exists(dest) and not os.path.isdir(dest):
        module.fail_json(msg='dest %s is not a folder' % dest)
    made_dest = False
    if dest and not os.path.isdir(dest) and not module.check_mode:
        os.makedirs(dest)
        made_dest = True
    # The new files beside the old ones, so that each is renamed over its old one; in check
    # mode, and when only fetched, away from dest.
    beside = dest if dest and os.path.isdir(dest) and not module.check_mode else None
    work = tempfile.mkdtemp(prefix='.quillon-backup-', dir=beside)
    try:
        command = q.command_words(module, 'backup', [q.OPT_ALL, work])
        run = q.run_quillon(q.quillon_program(module), command)
        document = run.document()
        files = []
        for result in q.results_of(document) if document else []:
            made = result.get(q.RESULT_FILE)
            if result.get(q.RESULT_EXIT_STATUS, 1) != 0 or not made or not os.path.isfile(made):
                continue
            name = os.path.basename(made)
            entry = dict(resource=result.get(q.RESULT_RESOURCE, ''), name=name, changed=False)
            if dest:
                kept = os.path.join(dest, name)
                entry['path'] = kept
                entry['changed'] = q.backup_image(made) != q.backup_image(kept)
                if entry['changed'] and not module.check_mode:
                    os.replace(made, kept)
            if fetch:
                # The action plugin writes it on the control node.
                with open(kept if dest and not module.check_mode else made, 'r') as f:
                    entry['content'] = f.read()
            files.append(entry)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    outcome = dict(
        changed=made_dest or any(f['changed'] for f in files),
        files=files,
        controllers=[q.summary(r) for r in q.results_of(document)] if document else [],
        rc=run.rc,
        stderr=run.stderr,
        cmd=command,
    )
    if run.interrupted is not None:
        outcome['interrupted'] = run.interrupted
    if run.rc != 0 or document is None:
        module.fail_json(msg=q.failure_message(run, document), **outcome)
    module.exit_json(**outcome)


if __name__ == '__main__':
    main()
