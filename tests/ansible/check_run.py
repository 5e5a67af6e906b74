#!/usr/bin/env python3
"""Checks what ansible-playbook's json callback wrote about a run.

  check_run.py OUTPUT HOST CHECK...
    STAT=N       the host's recap counts N (changed, failures, ok, ...)
    msg~REGEX    a task's msg for the host matches REGEX
    json~REGEX   the host's task results, as JSON text, match REGEX
    json!~REGEX  they do not
    file:NAME=B  the backup file NAME's changed is B (true or false)
    fact:RES=B   the instrument RES's configurable is B in the quillon facts
"""
import json
import re
import sys


def main():
    path, host, checks = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(path) as f:
        text = f.read()
    # Warnings and deprecations may stand before the document.
    run = json.loads(text[text.index('{'):])
    results = [task['hosts'][host] for play in run['plays'] for task in play['tasks']
               if host in task['hosts']]
    stats = run['stats'].get(host, {})
    dumped = json.dumps(results)
    problems = []
    for check in checks:
        if check.startswith(('file:', 'fact:')):
            what, rest = check.split(':', 1)
            name, want = rest.rsplit('=', 1)
            if what == 'file':
                got = [f.get('changed') for r in results for f in r.get('files', [])
                       if f.get('name') == name]
            else:
                got = [i.get('configurable') for r in results
                       for i in r.get('ansible_facts', {}).get('quillon', {}).get('instruments', [])
                       if i.get('resource') == name]
            if got != [want == 'true']:
                problems.append('%s: %s %s is %s, not %s' % (host, what, name, got, want))
        elif '!~' in check:
            pattern = check.split('!~', 1)[1]
            if re.search(pattern, dumped):
                problems.append('%s: results match /%s/' % (host, pattern))
        elif '~' in check:
            what, pattern = check.split('~', 1)
            texts = [r.get('msg', '') for r in results] if what == 'msg' else [dumped]
            if not any(re.search(pattern, t) for t in texts):
                problems.append('%s: no %s matches /%s/: %s' % (host, what, pattern, texts))
        else:
            key, want = check.split('=', 1)
            if stats.get(key, 0) != int(want):
                problems.append('%s: %s is %s, not %s' % (host, key, stats.get(key, 0), want))
    if problems:
        print('\n'.join(problems))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
