#!/usr/bin/env python3
"""A stand-in for quillon's subcommands as the window runs them: a progress line on standard
error, a short wait, and the JSON document of the outcome on standard output."""
import json
import sys
import time

args = sys.argv[1:]
command = args[0]
resource = args[args.index("--resource") + 1]
sys.stderr.write("\x1ereading %s\t0\t2800\n" % resource)
sys.stderr.flush()
time.sleep(0.3)
result = {"resource": resource, "exitStatus": 0, "messages": [], "warnings": [], "changes": [],
          "seconds": 0.3}
if command == "restore" and "--dry-run" in args:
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
print(json.dumps({"command": command, "file": "", "results": [result],
                  "exitStatus": result["exitStatus"]}, indent=2))
sys.exit(result["exitStatus"])
