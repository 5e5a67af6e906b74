# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.
"""tessel.quillon.backup on the control node: runs the module on the station and writes the
files it returns into fetch/<inventory hostname>/, each only when its image changed."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import tempfile

from ansible.plugins.action import ActionBase
from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        task_vars = task_vars or {}
        result.update(self._execute_module(module_name='tessel.quillon.backup',
                                           module_args=self._task.args, task_vars=task_vars))
        fetch = self._task.args.get('fetch')
        if not fetch or not isinstance(result.get('files'), list):
            return result
        host = task_vars.get('inventory_hostname', self._play_context.remote_addr)
        folder = os.path.join(os.path.expanduser(fetch), host)
        for entry in result['files']:
            content = entry.pop('content', None)
            name = os.path.basename(entry.get('name', ''))
            if content is None or not name:
                continue
            path = os.path.join(folder, name)
            fetched = q.backup_image_of_text(content) != q.backup_image(path)
            entry['fetched'] = path
            entry['changed'] = entry.get('changed', False) or fetched
            if fetched:
                result['changed'] = True
                if not self._play_context.check_mode:
                    self._write(folder, path, content)
        return result

    @staticmethod
    def _write(folder, path, content):
        # A temporary file renamed over the old one: a file is never half written.
        if not os.path.isdir(folder):
            os.makedirs(folder)
        handle, temporary = tempfile.mkstemp(prefix='.' + os.path.basename(path), dir=folder)
        try:
            # The old file's mode, or a new file's as the umask makes it (mkstemp's is 0600).
            if os.path.exists(path):
                mode = os.stat(path).st_mode & 0o777
            else:
                mask = os.umask(0)
                os.umask(mask)
                mode = 0o666 & ~mask
            os.chmod(temporary, mode)
            with os.fdopen(handle, 'w') as f:
                f.write(content)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.unlink(temporary)
            raise
