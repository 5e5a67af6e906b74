# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.
"""What the modules make of quillon's reports, and how a run of quillon meets a signal."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q


def result(outcome, status, changes=(), messages=(), resource='GPIB-VXI0::0::INSTR'):
    """One controller's result as quillon's --json writes it."""
    return {
        q.RESULT_RESOURCE: resource,
        q.RESULT_OUTCOME: outcome,
        q.RESULT_EXIT_STATUS: status,
        q.RESULT_MESSAGES: list(messages),
        q.RESULT_WARNINGS: [],
        q.RESULT_CHANGES: [{q.CHANGE_PAGE: p, q.CHANGE_NAME: n, q.CHANGE_BEFORE: b,
                            q.CHANGE_AFTER: a} for p, n, b, a in changes],
        q.RESULT_SECONDS: 3.8,
    }


def document(results, status):
    return {q.DOC_RESULTS: results, q.DOC_EXIT_STATUS: status}


CHANGE = ('Code Instrument', 'Resource Manager Time Out', '0', '4464')


class SettingWordsTest(unittest.TestCase):

    def test_values_as_quillon_set_takes_them(self):
        words, problem = q.setting_words({'SYSFAIL Monitoring State': False, 'Enable': True,
                                          'Resource Manager Time Out': 4464,
                                          'pSOS/Region 1 Size': 'e0000'})
        self.assertIsNone(problem)
        self.assertEqual(words, ['SYSFAIL Monitoring State=off', 'Enable=on',
                                 'Resource Manager Time Out=4464', 'pSOS/Region 1 Size=e0000'])

    def test_names_quillon_could_not_tell_from_their_values_are_refused(self):
        for settings in ({'a=b': '1'}, {'--dry-run': '1'}, {' ': '1'}, {'Field': None}):
            words, problem = q.setting_words(settings)
            self.assertEqual(words, [], settings)
            self.assertTrue(problem, settings)


class CommandWordsTest(unittest.TestCase):

    class Module:
        def __init__(self, **params):
            self.params = params

    def test_the_library_is_chosen_before_the_command_and_settings_come_last(self):
        module = self.Module(visa_library='/opt/vendor/libvendorvisa.so', jobs=4)
        words = q.command_words(module, 'set', ['--resource', 'dut'], extra=['Enable=on'])
        self.assertEqual(words[:3], ['--visa-library', '/opt/vendor/libvendorvisa.so', 'set'])
        self.assertEqual(words[-1], 'Enable=on')
        self.assertEqual(q.command_words(self.Module(), 'info', [], document=False)[0], 'info')


class ResultTest(unittest.TestCase):

    def test_written_or_not(self):
        cases = [
            (result('verified', 0, [CHANGE]), True),
            (result('dry run', 0, [CHANGE]), True),
            (result('nothing to write', 0), False),
            (result('refused', 1, messages=['CFG_E_OVERLAP']), False),
            (result('in use', 1, messages=['in use by another session']), False),
            (result('not written', 1, [CHANGE]), False),
            (result('not verified', 1, [CHANGE]), True),
            (result('interrupted', 130, [CHANGE]), True),
            (result('interrupted', 130), False),
        ]
        for given, want in cases:
            self.assertEqual(q.summary(given)['changed'], want, given[q.RESULT_OUTCOME])
            self.assertEqual(q.written(given), want, given[q.RESULT_OUTCOME])

    def test_summary_keeps_what_quillon_said(self):
        got = q.summary(result('verified', 0, [CHANGE], ['said']))
        self.assertEqual(got['resource'], 'GPIB-VXI0::0::INSTR')
        self.assertEqual(got['outcome'], 'verified')
        self.assertEqual(got['exit_status'], 0)
        self.assertEqual(got['messages'], ['said'])
        self.assertEqual(got['changes'], [dict(page=CHANGE[0], name=CHANGE[1], before=CHANGE[2],
                                               after=CHANGE[3])])

    def test_failure_message_carries_quillon_words(self):
        refused = result('refused', 1, messages=[
            'GPIB-VXI0::1::INSTR: 1 setting is refused; nothing was written',
            '  pSOS: Region 1 Size e0000: CFG_E_OVERLAP',
            'pSOS: Region 1 Size e0000: CFG_E_OVERLAP'], resource='GPIB-VXI0::1::INSTR')
        doc = document([result('verified', 0, [CHANGE]), refused], 1)
        got = q.failure_message(q.Run(1, json.dumps(doc), ''), doc)
        self.assertEqual(got, 'quillon exited 1: GPIB-VXI0::1::INSTR: refused: GPIB-VXI0::1::INSTR: '
                              '1 setting is refused; nothing was written; '
                              'pSOS: Region 1 Size e0000: CFG_E_OVERLAP')
        # No document: quillon refused its words before any controller.
        run = q.Run(2, '', 'quillon: set: no field is called "X"\n')
        self.assertIsNone(run.document())
        self.assertEqual(q.failure_message(run, None),
                         'quillon exited 2: quillon: set: no field is called "X"')
        # A document whose failure has no message: standard error says why.
        doc = document([result('failed', 1)], 2)
        self.assertIn('no field', q.failure_message(q.Run(2, json.dumps(doc), 'no field'), doc))
        interrupted = document([result('interrupted', 130, messages=['left configuration mode'])],
                               130)
        self.assertTrue(q.failure_message(q.Run(130, '', '', signal.SIGINT), interrupted)
                        .startswith('interrupted by signal 2; quillon exited 130: '))

    def test_document_is_none_unless_it_holds_results(self):
        for text in ('', 'not json', '[]', '{"results": 3}'):
            self.assertIsNone(q.Run(0, text, '').document(), text)
        self.assertEqual(q.Run(0, '{"results": []}', '').document(), {'results': []})

    def test_diff_holds_each_field_before_and_after(self):
        region = ('pSOS', 'Region 1 Size', '0xf0000', '0xe0000')
        got = q.change_diff(result('dry run', 0, [CHANGE, region]))
        self.assertEqual(got['before_header'], 'GPIB-VXI0::0::INSTR')
        self.assertEqual(got['before'], 'Code Instrument / Resource Manager Time Out: 0\n'
                                        'pSOS / Region 1 Size: 0xf0000\n')
        self.assertEqual(got['after'], 'Code Instrument / Resource Manager Time Out: 4464\n'
                                       'pSOS / Region 1 Size: 0xe0000\n')


class BackupImageTest(unittest.TestCase):

    def test_image_of_a_file(self):
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, 'a.json')
        self.assertIsNone(q.backup_image(path))
        with open(path, 'w') as f:
            json.dump({q.BACKUP_IMAGE: 'AB01', 'time': 'now'}, f)
        self.assertEqual(q.backup_image(path), 'ab01')
        self.assertEqual(q.backup_image_of_text(json.dumps({q.BACKUP_IMAGE: 'ab01'})), 'ab01')
        for text in ('', '[1]', '{"image": 3}'):
            self.assertIsNone(q.backup_image_of_text(text), text)


INFO = textwrap.dedent('''\
    VISA library:    libvisa.so
      resolved to:   /opt/visa/libvisa.so
      functions:     all ten present
      manufacturer:  Tessel simulated VISA
      version:       1.0.0
    GPIB-VXI instruments (GPIB-VXI?*INSTR): 4
      GPIB-VXI0::0::INSTR
        identification: Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C
        revision:       SW Ver A.7 HW Rev C, can be configured
      GPIB-VXI1::5::INSTR
        identification: Tessel,GPIB-VXI,SIM01005,SW Ver A.6 HW Rev C
        revision:       SW Ver A.6 HW Rev C, too old: needs SW Ver A.7 or later and HW Rev C or later
      GPIB-VXI2::1::INSTR
        cannot be configured now: GPIB-VXI2::1::INSTR is in use by another session (process 7)
      GPIB-VXI3::1::INSTR
        cannot be configured: no reply to *IDN?
    ''')


class InfoTest(unittest.TestCase):

    def test_library_and_instruments(self):
        got = q.parse_info(INFO)
        self.assertEqual(got['visa_library'], dict(
            name='libvisa.so', path='/opt/visa/libvisa.so', functions='all ten present',
            manufacturer='Tessel simulated VISA', version='1.0.0'))
        self.assertEqual(got['instruments'], [
            dict(resource='GPIB-VXI0::0::INSTR', configurable=True,
                 identification='Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C',
                 revision='SW Ver A.7 HW Rev C, can be configured'),
            dict(resource='GPIB-VXI1::5::INSTR', configurable=False,
                 identification='Tessel,GPIB-VXI,SIM01005,SW Ver A.6 HW Rev C',
                 revision='SW Ver A.6 HW Rev C, too old: needs SW Ver A.7 or later and HW Rev C '
                          'or later'),
            dict(resource='GPIB-VXI2::1::INSTR', configurable=False,
                 problem='GPIB-VXI2::1::INSTR is in use by another session (process 7)'),
            dict(resource='GPIB-VXI3::1::INSTR', configurable=False,
                 problem='no reply to *IDN?'),
        ])

    def test_a_library_that_cannot_be_used(self):
        got = q.parse_info('VISA library:    libvisa.so\n  resolved to:   /x/libvisa.so\n'
                           '  lacks:         viOpen, viClose\n')
        self.assertEqual(got['visa_library']['lacks'], ['viOpen', 'viClose'])
        self.assertEqual(got['instruments'], [])
        got = q.parse_info('VISA library:    libvisa.so\n  not found: libvisa.so: cannot open\n')
        self.assertEqual(got['visa_library']['problem'], 'libvisa.so: cannot open')


# A stand-in for quillon: counts the signals it gets, takes a second for its close step after
# the first, and says how many it got.
CHILD = textwrap.dedent('''\
    import signal, sys, time
    got = []
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda n, f: got.append(n))
    open(sys.argv[1], 'w').close()
    end = time.time() + 10
    while not got and time.time() < end:
        time.sleep(0.05)
    time.sleep(1)
    print(' '.join(str(n) for n in got))
    sys.exit(128 + got[0] if got else 0)
    ''')

# What the module does: runs the stand-in and reports what came of it.
HARNESS = textwrap.dedent('''\
    import json, sys
    from ansible_collections.tessel.quillon.plugins.module_utils import quillon as q
    run = q.run_quillon(sys.executable, ['-c', sys.argv[1], sys.argv[2]])
    print(json.dumps([run.rc, run.interrupted, run.stdout.strip()]))
    ''')


class SignalTest(unittest.TestCase):
    """A Ctrl-C at ansible-playbook's terminal reaches every process of its group, as many times
    as it is typed: quillon must get it once, and the module must wait for its close step."""

    def run_with(self, number, times):
        folder = tempfile.mkdtemp()
        ready = os.path.join(folder, 'ready')
        harness = subprocess.Popen([sys.executable, '-c', HARNESS, CHILD, ready],
                                   stdout=subprocess.PIPE, start_new_session=True)
        end = time.time() + 10
        while not os.path.exists(ready) and time.time() < end:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(ready), 'the stand-in never started')
        for _ in range(times):
            os.killpg(harness.pid, number)
            time.sleep(0.2)
        stdout, _ = harness.communicate(timeout=20)
        return json.loads(stdout)

    def test_one_signal_reaches_quillon_once_and_its_end_is_waited_for(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            rc, interrupted, child = self.run_with(number, 1)
            self.assertEqual((rc, interrupted, child), (128 + number, number, str(int(number))))

    def test_a_second_ctrl_c_does_not_cut_the_close_step_short(self):
        rc, interrupted, child = self.run_with(signal.SIGINT, 3)
        self.assertEqual((rc, interrupted, child), (130, 2, '2'))


if __name__ == '__main__':
    unittest.main()
