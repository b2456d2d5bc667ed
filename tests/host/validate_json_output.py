#!/usr/bin/env python3
"""Runs netconnect-host with --json and validates every object it prints, results on
stdout and errors on stderr, against the committed JSON Schema.

usage: validate_json_output.py HOST SCHEMA
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

# Each run: the arguments and the stream whose lines are checked. The tour runs every
# command of its own; the rest add what the tour does not show.
RUNS = [
    (["--json", "tour"], "stdout"),
    (["--json", "--version"], "stdout"),
    (["--json", "features"], "stdout"),
    (["--json", "imsi", "--length", "99"], "stdout"),
    (["--json", "convert", "--selector", "936", "--hex", "d6d0cec4"], "stdout"),
    (["--json", "settings", "get", "never", "stored"], "stdout"),
    (["--json", "frobnicate"], "stderr"),
    (["--json", "status", "extra"], "stderr"),
    (["--json", "--plugin", "/nonexistent/lib.so", "identity"], "stderr"),
]

# Objects the schema must refuse, so a schema that accepts everything cannot pass.
REFUSED = [
    {"command": "identity", "class_id": "x"},
    {"command": "status", "schema": 1, "status": [{"state": "2"}]},
    {"command": "connect", "schema": 1, "operation": "connect", "type": 1, "type_name": "wlan", "result": True,
     "extra": 0},
    {"command": "watch", "schema": 1, "time_ms": 1, "via": "mail", "code": 1, "event": "message", "text": "x"},
    {"schema": 1, "error": "x"},
    {"command": "nosuch", "schema": 1},
]


def main():
    host, schema_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    for instance in REFUSED:
        if validator.is_valid(instance):
            print(f"the schema accepts {json.dumps(instance)}")
            failures += 1
    checked = 0
    commands = set()
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, NETCONNECT_DATA_DIR=os.path.join(tmp, "data"), TMPDIR=tmp)
        for args, stream in RUNS:
            run = subprocess.run([host] + args, capture_output=True, env=env, timeout=120, check=False)
            text = (run.stdout if stream == "stdout" else run.stderr).decode("utf-8")
            lines = [line for line in text.split("\n") if line]
            if not lines:
                print(f"{' '.join(args)}: no output on {stream}")
                failures += 1
            for line in lines:
                checked += 1
                try:
                    instance = json.loads(line)
                except json.JSONDecodeError as e:
                    print(f"{' '.join(args)}: not JSON ({e}): {line}")
                    failures += 1
                    continue
                commands.add(instance.get("command"))
                errors = sorted(validator.iter_errors(instance), key=lambda e: list(e.path))
                for error in errors:
                    print(f"{' '.join(args)}: {error.message} at {list(error.absolute_path)}\n  in {line}")
                failures += len(errors)
    print(f"{checked} objects checked, {failures} problems; commands seen: {sorted(c for c in commands if c)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
