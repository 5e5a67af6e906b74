# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.
"""Stands in for quillon in the unit tests: appends its words to $FAKE_QUILLON_LOG, writes the
plan's files into the folder after --all, prints the plan's output and exits with its status.

The plan ($FAKE_QUILLON_PLAN, JSON): stdout (text, "{folder}" replaced by the --all folder),
stderr, rc, files ({name: content}).
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import sys


def main():
    with open(os.environ['FAKE_QUILLON_PLAN']) as f:
        plan = json.load(f)
    with open(os.environ['FAKE_QUILLON_LOG'], 'a') as f:
        f.write(json.dumps(sys.argv[1:]) + '\n')
    folder = ''
    if '--all' in sys.argv:
        folder = sys.argv[sys.argv.index('--all') + 1]
        for name, content in plan.get('files', {}).items():
            with open(os.path.join(folder, name), 'w') as f:
                f.write(content)
    sys.stdout.write(plan.get('stdout', '').replace('{folder}', folder))
    sys.stderr.write(plan.get('stderr', ''))
    sys.exit(plan.get('rc', 0))


if __name__ == '__main__':
    main()
