#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: facts
short_description: The station's VISA library and GPIB-VXI instruments, as facts
description:
  - Runs C(quillon info) and sets the fact C(quillon) with the VISA library (its name, the file
    it resolved to, manufacturer and version) and every GPIB-VXI instrument it lists, with its
    identification, revision and whether it can be configured.
  - A library that is missing or lacks a function fails the task with quillon's words.
  - Nothing is changed; it runs in check mode as well.
version_added: 1.0.0
author:
  - Tessel maintainers (@tessel)
extends_documentation_fragment:
  - tessel.quillon.quillon
notes:
  - Supports check mode.
requirements:
  - quillon on the station
'''

EXAMPLES = r'''
- name: What each station has
  tessel.quillon.facts:

- name: Its configurable controllers
  ansible.builtin.set_fact:
    station_controllers: "{{ quillon.instruments | selectattr('configurable') | map(attribute='resource') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts set.
  returned: always
  type: dict
  contains:
    quillon:
      description: The VISA library and the instruments.
      type: dict
      contains:
        visa_library:
          description: The library, with C(name), C(path), C(functions), C(manufacturer),
            C(version) (and C(lacks) or C(problem) when it cannot be used).
          type: dict
        instruments:
          description: Each GPIB-VXI instrument, with C(resource), C(identification),
            C(revision), C(configurable) and, when it cannot be configured, C(problem).
          type: list
          elements: dict
          sample:
            - resource: GPIB-VXI0::0::INSTR
              identification: Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C
              revision: SW Ver A.7 HW Rev C, can be configured
              configurable: true
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q


def main():
    spec = q.common_argument_spec()
    del spec['jobs']
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    command = q.command_words(module, 'info', [], document=False)
    run = q.run_quillon(q.quillon_program(module), command)
    facts = q.parse_info(run.stdout)
    outcome = dict(changed=False, rc=run.rc, stderr=run.stderr, cmd=command)
    if run.rc != 0:
        module.fail_json(msg='quillon exited %d: %s' % (run.rc, run.stderr.strip()),
                         quillon=facts, **outcome)
    for problem in run.stderr.strip().splitlines():
        module.warn(problem)
    module.exit_json(ansible_facts=dict(quillon=facts), **outcome)


if __name__ == '__main__':
    main()
