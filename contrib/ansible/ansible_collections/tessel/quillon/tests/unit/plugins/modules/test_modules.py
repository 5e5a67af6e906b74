# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.
"""The modules run as Ansible runs them (a process given its arguments' file), each against a
stand-in for quillon that logs the words it was given and answers as the test tells it."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import subprocess
import sys
import tempfile
import unittest

from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE = os.path.join(HERE, '..', '..', 'fake_quillon.py')
A = 'GPIB-VXI0::0::INSTR'
B = 'GPIB-VXI0::1::INSTR'
CHANGE = {q.CHANGE_PAGE: 'Code Instrument', q.CHANGE_NAME: 'Resource Manager Time Out',
          q.CHANGE_BEFORE: '0', q.CHANGE_AFTER: '17'}


def result(resource, outcome, status, changes=(), messages=(), path=None):
    out = {q.RESULT_RESOURCE: resource, q.RESULT_OUTCOME: outcome, q.RESULT_EXIT_STATUS: status,
           q.RESULT_MESSAGES: list(messages), q.RESULT_WARNINGS: [],
           q.RESULT_CHANGES: list(changes), q.RESULT_SECONDS: 1.0}
    if path:
        out[q.RESULT_FILE] = path
    return out


def document(results, status):
    return json.dumps({q.DOC_RESULTS: results, q.DOC_EXIT_STATUS: status})


class ModuleCase(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.log = os.path.join(self.folder, 'log')
        # The stand-in as a program, run by this Python.
        self.quillon = os.path.join(self.folder, 'quillon')
        with open(self.quillon, 'w') as f:
            f.write('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (sys.executable, FAKE))
        os.chmod(self.quillon, 0o755)

    def run_module(self, name, args, stdout='', stderr='', rc=0, files=None, check=False,
                   diff=False):
        """Runs the module; returns its result and the words quillon was given (None when
        quillon did not run)."""
        plan = os.path.join(self.folder, 'plan.json')
        with open(plan, 'w') as f:
            json.dump(dict(stdout=stdout, stderr=stderr, rc=rc, files=files or {}), f)
        args = dict(args, quillon_path=self.quillon, _ansible_check_mode=check, _ansible_diff=diff)
        given = os.path.join(self.folder, 'args.json')
        with open(given, 'w') as f:
            json.dump({'ANSIBLE_MODULE_ARGS': args}, f)
        if os.path.exists(self.log):
            os.unlink(self.log)
        environ = dict(os.environ, FAKE_QUILLON_PLAN=plan, FAKE_QUILLON_LOG=self.log)
        module = 'ansible_collections.tessel.quillon.plugins.modules.' + name
        done = subprocess.run([sys.executable, '-m', module, given], env=environ,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        output = done.stdout.decode()
        got = json.loads(output[output.index('{'):])
        words = None
        if os.path.exists(self.log):
            with open(self.log) as f:
                words = [json.loads(line) for line in f]
            self.assertEqual(len(words), 1, 'quillon ran more than once')
            words = words[0]
        return got, words


class ConfigTest(ModuleCase):

    def test_check_mode_plans_and_shows_the_diff(self):
        plan = document([result(A, 'dry run', 0, [CHANGE]), result(B, 'nothing to write', 0)], 0)
        got, words = self.run_module('config', dict(
            targets=[A, B], settings={'Resource Manager Time Out': '17', 'SYSFAIL Monitoring State': False}),
            stdout=plan, check=True, diff=True)
        self.assertEqual(words, ['set', '--resource', A, '--resource', B, '--quiet', '--json', '--dry-run',
                                 'Resource Manager Time Out=17', 'SYSFAIL Monitoring State=off'])
        self.assertTrue(got['changed'])
        self.assertFalse(got.get('failed', False))
        self.assertEqual(got['diff'], [dict(before_header=A, after_header=A,
                                            before='Code Instrument / Resource Manager Time Out: 0\n',
                                            after='Code Instrument / Resource Manager Time Out: 17\n')])
        self.assertEqual([r['changed'] for r in got['controllers']], [True, False])

    def test_a_controller_that_holds_the_settings_is_unchanged(self):
        got, words = self.run_module('config', dict(targets=[A], settings={'Logical Address': 5}),
                                     stdout=document([result(A, 'nothing to write', 0)], 0))
        self.assertNotIn('--dry-run', words)
        self.assertEqual(words[-1], 'Logical Address=5')
        self.assertFalse(got['changed'])
        self.assertNotIn('diff', got)

    def test_each_source_and_option_reaches_quillon(self):
        cases = [
            (dict(settings_file='/etc/rack.json'),
             ['apply', '/etc/rack.json', '--resource', A, '--quiet', '--json']),
            (dict(backup_file='/b.json'), ['restore', '/b.json', '--resource', A, '--quiet', '--json']),
            (dict(backup_file='/b.json', keep_addresses=True, visa_library='/opt/libvisa.so', jobs=3),
             ['--visa-library', '/opt/libvisa.so', 'restore', '/b.json', '--resource', A, '--quiet',
              '--json', '--jobs', '3', '--keep-addresses']),
            (dict(settings={'Logical Address': 5}, jobs=2),
             ['set', '--resource', A, '--quiet', '--json', '--jobs', '2', 'Logical Address=5']),
        ]
        for args, want in cases:
            got, words = self.run_module('config', dict(args, targets=[A]),
                                         stdout=document([result(A, 'verified', 0, [CHANGE])], 0))
            self.assertEqual(words, want, args)
            self.assertTrue(got['changed'], args)

    def test_failures_carry_quillon_words_outcome_and_status(self):
        refused = result(B, 'refused', 1, messages=['pSOS: Region 1 Size e0000: CFG_E_OVERLAP'])
        locked = result(A, 'in use', 1, messages=[A + ' is in use by another session (process 42)'])
        cases = [
            (document([result(A, 'verified', 0, [CHANGE]), refused], 1), '', 1,
             'quillon exited 1: ' + B + ': refused: pSOS: Region 1 Size e0000: CFG_E_OVERLAP', True),
            (document([locked], 1), '', 1,
             'quillon exited 1: ' + A + ': in use: ' + A + ' is in use by another session (process 42)',
             False),
            ('', 'quillon: set: no field is called "X"; the nearest: "Y"\n', 2,
             'quillon exited 2: quillon: set: no field is called "X"; the nearest: "Y"', False),
            (document([result(A, 'not verified', 1, [CHANGE], ['written but not verified'])], 1), '',
             1, 'quillon exited 1: ' + A + ': not verified: written but not verified', True),
        ]
        for stdout, stderr, rc, msg, changed in cases:
            got, _ = self.run_module('config', dict(targets=[A, B], settings={'X': '1'}),
                                     stdout=stdout, stderr=stderr, rc=rc)
            self.assertTrue(got['failed'], msg)
            self.assertEqual(got['msg'], msg)
            self.assertEqual(got['rc'], rc)
            self.assertEqual(got['changed'], changed, msg)

    def test_arguments_refused_before_quillon_runs(self):
        for args in (dict(settings={'X': '1'}, keep_addresses=True), dict(settings={'a=b': '1'}),
                     dict(settings={}), dict(settings={'X': '1'}, settings_file='/f')):
            got, words = self.run_module('config', dict(args, targets=[A]))
            self.assertTrue(got['failed'], args)
            self.assertIsNone(words, args)


class BackupTest(ModuleCase):

    @staticmethod
    def backup(image, time):
        return json.dumps({q.BACKUP_IMAGE: image, 'time': time})

    def saved(self, names):
        return document([result('GPIB-VXI0::%d::INSTR' % i, 'saved', 0, path='{folder}/' + name)
                         for i, name in enumerate(names)], 0)

    def test_a_file_is_replaced_only_when_its_image_changed(self):
        dest = os.path.join(self.folder, 'backups')
        os.mkdir(dest)
        for name, image in (('same.json', 'aa'), ('other.json', 'bb')):
            with open(os.path.join(dest, name), 'w') as f:
                f.write(self.backup(image, 'old'))
        files = {'same.json': self.backup('AA', 'new'), 'other.json': self.backup('cc', 'new'),
                 'new.json': self.backup('dd', 'new')}
        for check in (True, False):
            got, words = self.run_module('backup', dict(dest=dest), stdout=self.saved(sorted(files)),
                                         files=files, check=check)
            self.assertEqual(words[:2], ['backup', '--all'])
            self.assertTrue(got['changed'])
            self.assertEqual({f['name']: f['changed'] for f in got['files']},
                             {'same.json': False, 'other.json': True, 'new.json': True})
            held = {}
            for name in os.listdir(dest):
                with open(os.path.join(dest, name)) as f:
                    held[name] = json.load(f)['time']
            want = {'same.json': 'old', 'other.json': 'old'} if check else \
                {'same.json': 'old', 'other.json': 'new', 'new.json': 'new'}
            self.assertEqual(held, want, 'check mode' if check else 'a run')
        # Nothing but the backups is left in the folder.
        got, _ = self.run_module('backup', dict(dest=dest), stdout=self.saved(sorted(files)), files=files)
        self.assertFalse(got['changed'])
        self.assertEqual(sorted(os.listdir(dest)), sorted(files))

    def test_fetch_returns_each_file_and_a_failure_keeps_the_others(self):
        files = {'gpib-vxi0-0.json': self.backup('aa', 't')}
        stdout = document([result(A, 'saved', 0, path='{folder}/gpib-vxi0-0.json'),
                           result(B, 'failed', 1, messages=['VI_ERROR_TMO: no reply'])], 1)
        got, _ = self.run_module('backup', dict(fetch='/control/node'), stdout=stdout, rc=1,
                                 files=files)
        self.assertTrue(got['failed'])
        self.assertEqual(got['msg'], 'quillon exited 1: ' + B + ': failed: VI_ERROR_TMO: no reply')
        self.assertEqual([(f['name'], f['content']) for f in got['files']],
                         [('gpib-vxi0-0.json', files['gpib-vxi0-0.json'])])


class FactsTest(ModuleCase):

    def test_the_instruments_as_facts(self):
        info = ('VISA library:    libvisa.so\n  resolved to:   /v/libvisa.so\n'
                'GPIB-VXI instruments (GPIB-VXI?*INSTR): 1\n  GPIB-VXI0::0::INSTR\n'
                '    identification: Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n'
                '    revision:       SW Ver A.7 HW Rev C, can be configured\n')
        got, words = self.run_module('facts', dict(visa_library='/v/libvisa.so'), stdout=info,
                                     check=True)
        self.assertEqual(words, ['--visa-library', '/v/libvisa.so', 'info', '--quiet'])
        facts = got['ansible_facts']['quillon']
        self.assertEqual(facts['visa_library']['path'], '/v/libvisa.so')
        self.assertEqual([(i['resource'], i['configurable']) for i in facts['instruments']],
                         [(A, True)])
        self.assertFalse(got['changed'])

    def test_no_library_fails_with_quillon_words(self):
        got, _ = self.run_module('facts', {}, stdout='VISA library:    libvisa.so\n  not found: x\n',
                                 stderr='quillon: there is no VISA library libvisa.so.\n', rc=1)
        self.assertTrue(got['failed'])
        self.assertEqual(got['msg'], 'quillon exited 1: quillon: there is no VISA library libvisa.so.')


if __name__ == '__main__':
    unittest.main()
