#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: config
short_description: The settings a Tessel GPIB-VXI controller must hold
description:
  - Makes one or more GPIB-VXI controllers of the station hold the given settings, through
    C(quillon set) (fields by name), C(quillon apply) (a settings file) or C(quillon restore)
    (a backup file, the whole image).
  - quillon reads each controller first and writes only one that holds something else; a
    controller that holds the settings already is left alone and the task reports C(changed=false).
  - Each controller is a session of its own with its own lock and close step; the controllers of
    one task are configured at once.
  - In check mode the plan only is made (C(--dry-run)); the controllers are read, nothing is
    written, and the task reports what would change. With C(--diff) each controller's changed
    fields are shown before and after.
  - A failed controller fails the task with quillon's own words, each controller's outcome and
    quillon's exit status; a controller in use by another session fails with the lock's message.
  - When the task is interrupted (Ctrl-C, a signal), the signal is passed on to quillon once, and
    the module waits for every controller's close step before it exits, even when
    ansible-playbook has stopped before it.
version_added: 1.0.0
author:
  - Tessel maintainers (@tessel)
extends_documentation_fragment:
  - tessel.quillon.quillon
options:
  targets:
    description:
      - The controllers, as VISA resource names (C(GPIB-VXI0::5::INSTR)), the short form
        (C(gpib-vxi::5)) or an alias the VISA library resolves.
    type: list
    elements: str
    required: true
  settings:
    description:
      - Fields by name, as C(quillon show) names them (C(Page/Label) or the label alone, case and
        blanks forgiven), each with its value as the page takes it (hex digits where the field is
        hex, a choice by its text). A boolean is written C(on) or C(off); quote hex values so
        that YAML keeps them text.
      - Names and values are checked by quillon before any controller is opened.
    type: dict
  settings_file:
    description:
      - A settings file on the station, as C(quillon apply) takes it (JSON, pages of fields by
        name, as C(quillon show --json) writes them under C(fields)).
    type: path
  backup_file:
    description:
      - A backup file on the station (C(quillon backup)); its whole image is restored.
    type: path
  keep_addresses:
    description:
      - With C(backup_file), keep each controller's own VXI logical address and GPIB primary
        address (C(--keep-addresses)).
    type: bool
    default: false
  state:
    description:
      - C(present), the only state; the controllers hold the settings.
    type: str
    choices: [present]
    default: present
  jobs:
    description:
      - At most this many controllers at once (C(--jobs)); every one when not given.
    type: int
notes:
  - Supports check mode and diff mode.
  - The controllers' VISA environment (C(LD_LIBRARY_PATH), the lock folder C(QUILLON_LOCK_DIR))
    is the task's; use the C(environment) keyword to set it.
requirements:
  - quillon on the station
'''

EXAMPLES = r'''
- name: The rack's time-out and SYSFAIL monitoring
  tessel.quillon.config:
    targets:
      - GPIB-VXI0::0::INSTR
      - GPIB-VXI0::1::INSTR
    settings:
      Resource Manager Time Out: "4464"
      SYSFAIL Monitoring State: false

- name: What the station's file in version control describes
  tessel.quillon.config:
    targets: "{{ station_controllers }}"
    settings_file: /etc/tessel/rack-settings.json

- name: One controller's backup onto another, keeping its addresses
  tessel.quillon.config:
    targets: [gpib-vxi::1]
    backup_file: /var/lib/tessel/rack1.json
    keep_addresses: true
'''

RETURN = r'''
changed:
  description: Whether a controller was written (in check mode, would be).
  returned: always
  type: bool
rc:
  description: quillon's exit status (0 done; 1 a controller failed; 2 a name or value not understood).
  returned: always
  type: int
controllers:
  description: Each controller, as quillon reports it.
  returned: when quillon reached the controllers
  type: list
  elements: dict
  contains:
    resource:
      description: The controller.
      type: str
      sample: GPIB-VXI0::0::INSTR
    outcome:
      description: quillon's outcome, e.g. C(verified), C(nothing to write), C(dry run),
        C(refused), C(in use), C(not verified), C(not written), C(failed), C(interrupted).
      type: str
    exit_status:
      description: The controller's exit status.
      type: int
    messages:
      description: quillon's words on what went wrong.
      type: list
      elements: str
    warnings:
      description: quillon's warnings and notes.
      type: list
      elements: str
    changes:
      description: The fields that differ, each with page, name, before and after.
      type: list
      elements: dict
    changed:
      description: Whether this controller was (would be) written.
      type: bool
    seconds:
      description: How long its session took.
      type: float
stderr:
  description: What quillon wrote to standard error.
  returned: always
  type: str
interrupted:
  description: The signal that interrupted the task, after every session's close step.
  returned: when interrupted
  type: int
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q


def main():
    spec = dict(
        targets=dict(type='list', elements='str', required=True),
        settings=dict(type='dict'),
        settings_file=dict(type='path'),
        backup_file=dict(type='path'),
        keep_addresses=dict(type='bool', default=False),
        state=dict(type='str', choices=['present'], default='present'),
    )
    spec.update(q.common_argument_spec())
    module = AnsibleModule(
        argument_spec=spec,
        mutually_exclusive=[('settings', 'settings_file', 'backup_file')],
        required_one_of=[('settings', 'settings_file', 'backup_file')],
        supports_check_mode=True,
    )
    params = module.params
    if not params['targets']:
        module.fail_json(msg='targets names no controller')
    if params['keep_addresses'] and not params['backup_file']:
        module.fail_json(msg='keep_addresses goes with backup_file: settings write only the '
                             'fields they name')
    extra = [q.OPT_DRY_RUN] if module.check_mode else []
    targets = q.target_words(params['targets'])
    if params['settings'] is not None:
        words, problem = q.setting_words(params['settings'])
        if problem:
            module.fail_json(msg=problem)
        if not words:
            module.fail_json(msg='settings names no field')
        command = q.command_words(module, 'set', targets, extra + words)
    elif params['settings_file']:
        command = q.command_words(module, 'apply', [params['settings_file']] + targets, extra)
    else:
        if params['keep_addresses']:
            extra.append(q.OPT_KEEP_ADDRESSES)
        command = q.command_words(module, 'restore', [params['backup_file']] + targets, extra)

    run = q.run_quillon(q.quillon_program(module), command)
    document = run.document()
    results = [q.summary(r) for r in q.results_of(document)] if document else []
    outcome = dict(
        changed=any(r['changed'] for r in results),
        rc=run.rc,
        controllers=results,
        stderr=run.stderr,
        cmd=command,
    )
    if run.interrupted is not None:
        outcome['interrupted'] = run.interrupted
    if module._diff and document:
        outcome['diff'] = [q.change_diff(r) for r in q.results_of(document) if q.has_changes(r)]
    for result in results:
        for warning in result['warnings']:
            module.warn('%s: %s' % (result['resource'], warning))
    if run.rc != 0 or document is None or q.failed_results(document):
        module.fail_json(msg=q.failure_message(run, document), **outcome)
    module.exit_json(**outcome)


if __name__ == '__main__':
    main()
