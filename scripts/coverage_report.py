#!/usr/bin/env python3
"""Prints line and branch coverage per folder from gcovr's JSON, and lists the public
operations no test reached: functions the library exports (names from `nm -DC`) and
functions defined in its public headers, with zero calls.

usage: coverage_report.py COVERAGE.json EXPORTED_NAMES.txt
"""
import json
import sys
from collections import defaultdict

# The folders whose headers are the library's public interface.
LIBRARY_FOLDERS = ("include", "plugin", "service", "recordset", "logic", "util", "parameter")


def folder_of(path):
    parts = path.split("/")
    # The stand-in platform and the real back-ends have parts of separate purpose; report them apart.
    depth = 2 if parts[0] in ("platform", "backends") and len(parts) > 2 else 1
    return "/".join(parts[:depth]) if len(parts) > depth else "."


def percent(hit, total):
    return f"{100.0 * hit / total:5.1f}%" if total else "    -"


def main():
    data = json.load(open(sys.argv[1]))
    exported = {line.strip() for line in open(sys.argv[2]) if line.strip()}

    lines = defaultdict(lambda: [0, 0])
    branches = defaultdict(lambda: [0, 0])
    functions = defaultdict(lambda: [0, 0])
    unreached = []
    for entry in data["files"]:
        path = entry["file"]
        folder = folder_of(path)
        for line in entry["lines"]:
            if line.get("gcovr/noncode") or line.get("gcovr/excluded"):
                continue
            lines[folder][1] += 1
            lines[folder][0] += 1 if line["count"] > 0 else 0
            for branch in line.get("branches", []):
                branches[folder][1] += 1
                branches[folder][0] += 1 if branch["count"] > 0 else 0
        # include/netconnect/contracts/ declares what the siblings and the host implement, not us.
        public_header = (path.endswith(".h") and path.split("/")[0] in LIBRARY_FOLDERS
                         and not path.startswith("include/netconnect/contracts/"))
        for function in entry["functions"]:
            functions[folder][1] += 1
            functions[folder][0] += 1 if function["execution_count"] > 0 else 0
            if function["execution_count"] > 0:
                continue
            name = function["name"]
            if name in exported:
                unreached.append((path, function["lineno"], name, "exported"))
            elif public_header:
                unreached.append((path, function["lineno"], name, "public header"))

    total = lambda table: [sum(v[0] for v in table.values()), sum(v[1] for v in table.values())]
    print(f"{'folder':<22} {'lines':>17}{'branches':>17}{'functions':>17}")
    for folder in sorted(lines):
        l, b, f = lines[folder], branches[folder], functions[folder]
        print(f"{folder:<22} {percent(*l):>7} {l[0]:>4}/{l[1]:<4}"
              f"{percent(*b):>7} {b[0]:>4}/{b[1]:<4}{percent(*f):>7} {f[0]:>4}/{f[1]:<4}")
    l, b, f = total(lines), total(branches), total(functions)
    print(f"{'total':<22} {percent(*l):>7} {l[0]:>4}/{l[1]:<4}"
          f"{percent(*b):>7} {b[0]:>4}/{b[1]:<4}{percent(*f):>7} {f[0]:>4}/{f[1]:<4}")

    print()
    if unreached:
        print(f"public operations no test reaches ({len(unreached)}):")
        for path, lineno, name, why in sorted(unreached):
            print(f"  {path}:{lineno}: {name}  [{why}]")
    else:
        print("public operations no test reaches: none")


if __name__ == "__main__":
    main()
