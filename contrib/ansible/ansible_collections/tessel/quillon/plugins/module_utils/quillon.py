# -*- coding: utf-8 -*-
# Copyright 2026 The Tessel maintainers. All rights reserved.
"""Runs quillon for the tessel.quillon modules and reads what it reports.

Every word of quillon's command line and of its output that the modules depend on stands in
this file, in the block below, so that a change to quillon is met here alone.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import signal
import subprocess

# quillon's options.
OPT_JSON = '--json'
OPT_QUIET = '--quiet'
OPT_DRY_RUN = '--dry-run'
OPT_KEEP_ADDRESSES = '--keep-addresses'
OPT_RESOURCE = '--resource'
OPT_JOBS = '--jobs'
OPT_ALL = '--all'
# The VISA library quillon loads; the option follows the command's name.
OPT_VISA_LIBRARY = '--visa-library'

# The document of backup, restore, diff, set and apply --json:
# {"command", "file", "results": [{"resource", "outcome", "exitStatus", "messages", "warnings",
#  "changes": [{"page", "name", "before", "after"}], "seconds", "file"}], "exitStatus"}.
DOC_RESULTS = 'results'
DOC_EXIT_STATUS = 'exitStatus'
RESULT_RESOURCE = 'resource'
RESULT_OUTCOME = 'outcome'
RESULT_EXIT_STATUS = 'exitStatus'
RESULT_MESSAGES = 'messages'
RESULT_WARNINGS = 'warnings'
RESULT_CHANGES = 'changes'
RESULT_FILE = 'file'
RESULT_SECONDS = 'seconds'
CHANGE_PAGE = 'page'
CHANGE_NAME = 'name'
CHANGE_BEFORE = 'before'
CHANGE_AFTER = 'after'
# The outcomes of a failed controller that may have been written: its read-back failed, or an
# interrupt came after the write began.
OUTCOMES_MAYBE_WRITTEN = ('not verified', 'interrupted')

# A backup file: the image it holds, which restore writes.
BACKUP_IMAGE = 'image'

# quillon info has no --json: its lines, "Key: value" under headings, are read here.
INFO_LIBRARY = 'VISA library:'
INFO_LIBRARY_KEYS = {
    'resolved to:': 'path',
    'not found:': 'problem',
    'lacks:': 'lacks',
    'functions:': 'functions',
    'manufacturer:': 'manufacturer',
    'version:': 'version',
}
INFO_INSTRUMENTS = 'GPIB-VXI instruments'
INFO_INSTRUMENT_KEYS = {
    'identification:': 'identification',
    'revision:': 'revision',
    'cannot be configured now:': 'problem',
    'cannot be configured:': 'problem',
}
INFO_CONFIGURABLE = ', can be configured'

# The signals that interrupt a session: each reaches quillon once, and quillon's close step is
# waited for.
FORWARDED_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def common_argument_spec():
    """The options every module of the collection takes."""
    return dict(
        quillon_path=dict(type='path', default='quillon'),
        visa_library=dict(type='str'),
        jobs=dict(type='int'),
    )


def quillon_program(module):
    """The quillon program: a path as given, or a name looked up on PATH."""
    path = module.params['quillon_path']
    if os.sep in path:
        if not os.access(path, os.X_OK):
            module.fail_json(msg='quillon_path %s is not an executable program' % path)
        return path
    return module.get_bin_path(path, required=True)


def command_words(module, command, operands, extra=(), document=True):
    """quillon's words for COMMAND on OPERANDS with the options the module was given, then
    EXTRA; with document, the --json document is asked for and --jobs passed on."""
    # quillon takes the library's choice before the command, as it does --module.
    words = []
    if module.params.get('visa_library'):
        words += [OPT_VISA_LIBRARY, module.params['visa_library']]
    words += [command] + list(operands) + [OPT_QUIET] + ([OPT_JSON] if document else [])
    jobs = module.params.get('jobs')
    if document and jobs:
        words += [OPT_JOBS, str(jobs)]
    # set's NAME=VALUE words come last, where quillon looks for them.
    return words + list(extra)


def target_words(targets):
    """Each target as quillon takes a resource name."""
    words = []
    for target in targets:
        words += [OPT_RESOURCE, target]
    return words


def setting_words(settings):
    """NAME=VALUE for each setting; a boolean is on or off, as the pages name a switch.

    Returns (words, problem): a name quillon could not tell from its value is refused here.
    """
    words = []
    for name, value in settings.items():
        name = str(name)
        if not name.strip() or '=' in name or name.startswith('-'):
            return [], 'setting name %r cannot be passed to quillon set' % name
        if isinstance(value, bool):
            value = 'on' if value else 'off'
        elif value is None:
            return [], 'setting %r has no value' % name
        words.append('%s=%s' % (name, value))
    return words, None


class Run(object):
    """One quillon run: its exit status, output, and the signal that interrupted it."""

    def __init__(self, rc, stdout, stderr, interrupted=None):
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr
        self.interrupted = interrupted

    def document(self):
        """The --json document, or None when quillon printed none (bad arguments)."""
        try:
            document = json.loads(self.stdout)
        except ValueError:
            return None
        if not isinstance(document, dict) or not isinstance(document.get(DOC_RESULTS), list):
            return None
        return document


def run_quillon(program, words, environ=None):
    """Runs quillon and waits for it to end, even when this process is told to stop.

    quillon runs in a session of its own, so that a Ctrl-C at the terminal of ansible-playbook
    does not reach it besides the signal passed on here: a second SIGINT would cut its close
    step short. Each signal this process gets is passed on once; quillon ends the step under
    way, runs the close step and exits, and only then does this return.
    """
    process = subprocess.Popen([program] + list(words), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=environ, start_new_session=True)
    got = []

    def pass_on(number, frame):
        if number not in got:
            got.append(number)
            try:
                process.send_signal(number)
            except OSError:
                pass

    previous = {}
    for number in FORWARDED_SIGNALS:
        previous[number] = signal.signal(number, pass_on)
    try:
        stdout, stderr = process.communicate()
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
    return Run(process.returncode, to_text(stdout), to_text(stderr), got[0] if got else None)


def to_text(data):
    return data.decode('utf-8', 'replace') if isinstance(data, bytes) else data


def results_of(document):
    return [r for r in document.get(DOC_RESULTS, []) if isinstance(r, dict)]


def failed_results(document):
    return [r for r in results_of(document) if r.get(RESULT_EXIT_STATUS, 1) != 0]


def has_changes(result):
    return bool(result.get(RESULT_CHANGES))


def written(result):
    """Whether a controller was (or, in a dry run, would be) written: quillon lists the
    changes of a controller it writes, and of one it only plans."""
    if result.get(RESULT_EXIT_STATUS, 1) == 0:
        return has_changes(result)
    return has_changes(result) and result.get(RESULT_OUTCOME) in OUTCOMES_MAYBE_WRITTEN


def summary(result):
    """One result as the module returns it, in snake case."""
    return dict(
        resource=result.get(RESULT_RESOURCE, ''),
        outcome=result.get(RESULT_OUTCOME, ''),
        exit_status=result.get(RESULT_EXIT_STATUS, 1),
        messages=list(result.get(RESULT_MESSAGES, [])),
        warnings=list(result.get(RESULT_WARNINGS, [])),
        changes=[dict(page=c.get(CHANGE_PAGE, ''), name=c.get(CHANGE_NAME, ''),
                      before=c.get(CHANGE_BEFORE, ''), after=c.get(CHANGE_AFTER, ''))
                 for c in result.get(RESULT_CHANGES, [])],
        seconds=result.get(RESULT_SECONDS, 0),
        file=result.get(RESULT_FILE, ''),
        changed=written(result),
    )


def failure_message(run, document):
    """What went wrong, in quillon's words: each failed controller with its outcome and
    messages, or quillon's standard error when it printed no document."""
    stderr = run.stderr.strip()
    if document is None:
        return 'quillon exited %d: %s' % (run.rc, stderr or '(it said nothing)')
    lines = []
    for result in failed_results(document):
        messages = '; '.join(distinct(' '.join(m.split())
                                      for m in result.get(RESULT_MESSAGES, [])))
        lines.append('%s: %s%s' % (result.get(RESULT_RESOURCE, '?'),
                                   result.get(RESULT_OUTCOME, '?'),
                                   ': ' + messages if messages else ''))
    if not lines or not any(r.get(RESULT_MESSAGES) for r in failed_results(document)):
        # quillon refused the command before any controller (a name it does not know).
        lines.append(stderr or '(quillon said nothing)')
    text = 'quillon exited %d: %s' % (run.rc, ' | '.join(lines))
    if run.interrupted is not None:
        text = 'interrupted by signal %d; %s' % (run.interrupted, text)
    return text


def distinct(texts):
    """The texts without repeats, in their order."""
    seen = []
    for text in texts:
        if text and text not in seen:
            seen.append(text)
    return seen


def change_diff(result):
    """A controller's changed fields before and after, as Ansible shows a diff."""
    before = []
    after = []
    for change in result.get(RESULT_CHANGES, []):
        field = '%s / %s' % (change.get(CHANGE_PAGE, ''), change.get(CHANGE_NAME, ''))
        before.append('%s: %s\n' % (field, change.get(CHANGE_BEFORE, '')))
        after.append('%s: %s\n' % (field, change.get(CHANGE_AFTER, '')))
    resource = result.get(RESULT_RESOURCE, '')
    return dict(before_header=resource, after_header=resource,
                before=''.join(before), after=''.join(after))


def backup_image(path):
    """The image a backup file holds, or None when there is no readable backup."""
    try:
        with open(path, 'r') as f:
            image = json.load(f).get(BACKUP_IMAGE)
    except (IOError, OSError, ValueError, AttributeError):
        return None
    return image.lower() if isinstance(image, str) else None


def backup_image_of_text(text):
    try:
        image = json.loads(text).get(BACKUP_IMAGE)
    except (ValueError, AttributeError):
        return None
    return image.lower() if isinstance(image, str) else None


def parse_info(text):
    """quillon info's lines as a dict: the VISA library and each instrument."""
    library = {}
    instruments = []
    section = None
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped:
            continue
        if line.startswith(INFO_LIBRARY):
            library['name'] = line[len(INFO_LIBRARY):].strip()
            section = 'library'
        elif line.startswith(INFO_INSTRUMENTS):
            section = 'instruments'
        elif section == 'library' and line.startswith('  '):
            key, value = _keyed(stripped, INFO_LIBRARY_KEYS)
            if key:
                library[key] = value
        elif section == 'instruments' and line.startswith('    ') and instruments:
            key, value = _keyed(stripped, INFO_INSTRUMENT_KEYS)
            if key:
                instruments[-1][key] = value
                if key == 'revision':
                    instruments[-1]['configurable'] = value.endswith(INFO_CONFIGURABLE)
        elif section == 'instruments' and line.startswith('  '):
            instruments.append(dict(resource=stripped, configurable=False))
    if 'lacks' in library:
        library['lacks'] = [name.strip() for name in library['lacks'].split(',')]
    return dict(visa_library=library, instruments=instruments)


def _keyed(line, keys):
    # The longest key first: "cannot be configured now:" before "cannot be configured:".
    for key in sorted(keys, key=len, reverse=True):
        if line.startswith(key):
            return keys[key], line[len(key):].strip()
    return None, None
