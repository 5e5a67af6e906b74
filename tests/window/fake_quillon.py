#!/usr/bin/env python3
"""A stand-in for quillon's subcommands as the window runs them: a progress line on standard
error, a short wait, and the JSON document of the outcome on standard output. A write to a
resource named in FAKE_QUILLON_FAIL (comma-separated) is not written; with FAKE_QUILLON_WAIT the
wait lasts that many seconds; SIGTERM during it ends the command as interrupted (143). With
FAKE_QUILLON_STARTED each run leaves a file named after its resource in that folder once it
answers SIGTERM. A write to a resource named in FAKE_QUILLON_KILL warns, tells its plan and is
killed by SIGKILL."""
import json
import os
import signal
import sys
import time

args = sys.argv[1:]
command = args[0]
resource = args[args.index("--resource") + 1]
failing = os.environ.get("FAKE_QUILLON_FAIL", "").split(",")


def document(result):
    return json.dumps({"command": command, "file": "", "results": [result],
                       "exitStatus": result["exitStatus"]}, indent=2)


def interrupted(number, _frame):
    print(document({"resource": resource, "exitStatus": 128 + number, "outcome": "interrupted",
                    "messages": [], "warnings": [], "changes": [], "seconds": 0}))
    sys.exit(128 + number)


signal.signal(signal.SIGTERM, interrupted)
if os.environ.get("FAKE_QUILLON_STARTED"):
    # Says that the handler is in place: a file named after the resource in that folder.
    open(os.path.join(os.environ["FAKE_QUILLON_STARTED"], resource.replace(":", "_")), "w").close()
sys.stderr.write("\x1ereading %s\t0\t2800\n" % resource)
sys.stderr.flush()
if (command == "restore" and "--dry-run" not in args and
        resource in os.environ.get("FAKE_QUILLON_KILL", "").split(",")):
    sys.stderr.write("quillon: warning: the file was read from another controller\n")
    sys.stderr.write('\x1d[["VXI","Logical Address","1","0"]]\n')
    sys.stderr.write("\x1ewriting %s\t0\t10750\n" % resource)
    sys.stderr.flush()
    os.kill(os.getpid(), signal.SIGKILL)
time.sleep(float(os.environ.get("FAKE_QUILLON_WAIT", "0.3")))
result = {"resource": resource, "exitStatus": 0, "messages": [], "warnings": [], "changes": [],
          "seconds": 0.3}
if command == "restore" and "--dry-run" not in args and resource in failing:
    result.update(outcome="not written", exitStatus=3, messages=["the controller refused it"])
elif command == "restore" and "--dry-run" in args:
    result.update(outcome="dry run", warnings=["the file was read from another controller"],
                  changes=[{"page": "VXI", "name": "Logical Address", "before": "1",
                            "after": "0"}])
elif command == "restore":
    result.update(outcome="verified" if "--keep-addresses" not in args else "nothing to write")
elif command == "backup":
    result.update(outcome="saved")
else:
    result.update(outcome="different", exitStatus=1,
                  changes=[{"page": "GPIB", "name": "GPIB Primary Address", "before": "1",
                            "after": "2"}])
print(document(result))
sys.exit(result["exitStatus"])
