#!/usr/bin/env python3
"""Fails when two files of the plugin library reach each other in a circle.

  library_circles.py includes ROOT DIR...   by #include, over the headers and sources of
                                            ROOT/DIR... (quoted includes from ROOT or the
                                            file's own folder, <netconnect/...> from
                                            ROOT/include)
  library_circles.py calls OBJECT...        by call, over compiled objects: a file reaches
                                            another when it uses a symbol the other defines,
                                            apart from type identity (typeinfo) and the
                                            members a file's own vtable names

Prints every circle found, as a path from a file back to itself, and exits 1; exits 0
when there is none, 2 when it was given nothing to check. With --expect-circle first
(the check's own test, on files made to reach each other) the answers 0 and 1 swap.
Arguments may hold several paths joined by ';', as CMake passes a list.
"""

import os
import re
import subprocess
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def include_graph(root, dirs):
    files = []
    for d in dirs:
        for folder, _, names in os.walk(os.path.join(root, d)):
            files += [os.path.join(folder, n) for n in names if n.endswith(SOURCE_ENDINGS)]
    nodes = {os.path.relpath(f, root) for f in files}
    graph = defaultdict(set)
    for node in nodes:
        with open(os.path.join(root, node), encoding="utf-8", errors="replace") as text:
            for kind, name in INCLUDE.findall(text.read()):
                if kind == "<":
                    candidates = [os.path.join("include", name)]
                else:
                    candidates = [name, os.path.join(os.path.dirname(node), name)]
                for candidate in map(os.path.normpath, candidates):
                    if candidate in nodes:
                        graph[node].add(candidate)
                        break
    return nodes, graph


def symbols(obj, *flags):
    out = subprocess.run(["nm", "-C", *flags, obj], capture_output=True, text=True, check=True).stdout
    return out.splitlines()


TYPE_IDENTITY = ("typeinfo for ", "typeinfo name for ")


def call_graph(objects):
    defined = defaultdict(set)  # symbol -> files
    used = {}
    tables = defaultdict(set)  # file -> classes whose vtable it holds
    for obj in objects:
        for line in symbols(obj, "--defined-only"):
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in "TDBRVW":
                defined[parts[2]].add(obj)
                if parts[2].startswith("vtable for "):
                    tables[obj].add(parts[2].removeprefix("vtable for "))
        used[obj] = {line.split(" U ", 1)[1] for line in symbols(obj, "-u") if " U " in line}
    graph = defaultdict(set)
    for obj in objects:
        for symbol in used[obj]:
            # Type identity is read by casts and by the sanitizers' checks alike: no call.
            if symbol.startswith(TYPE_IDENTITY):
                continue
            # The vtable of a class names every virtual member, wherever it is defined.
            member = symbol.split("(", 1)[0].removeprefix("virtual thunk to ").removeprefix("non-virtual thunk to ")
            if any(member.startswith(c + "::") for c in tables[obj]):
                continue
            for other in defined.get(symbol, ()):
                if other != obj:
                    graph[obj].add(other)
    return set(objects), graph


def circles(nodes, graph):
    """Strongly connected components of more than one node, and files that include themselves."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(start):
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1 or node in graph[node]:
                    found.append(sorted(component))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def shown(node):
    """An object file by its source: plugin/CMakeFiles/X.dir/__/service/a.cpp.o is service/a.cpp."""
    if ".dir/" in node and node.endswith(".o"):
        node = node.split(".dir/", 1)[1][: -len(".o")].replace("__/", "")
    return node


def path_around(component, graph):
    """One circle through the component's first file, for the message."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(graph[node]):
            if nxt == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if nxt in members and nxt not in previous:
                previous[nxt] = node
                queue.append(nxt)
    return component


def main(argv):
    expect_circle = len(argv) > 1 and argv[1] == "--expect-circle"
    if expect_circle:
        argv = argv[:1] + argv[2:]
    argv = [part for arg in argv for part in arg.split(";") if part]
    if len(argv) < 3 or argv[1] not in ("includes", "calls"):
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "includes":
        nodes, graph = include_graph(argv[2], argv[3:])
        what = "#include"
    else:
        nodes, graph = call_graph([o for o in argv[2:] if o.endswith(".o")])
        what = "call"
    if not nodes:
        print("no files found: the check would check nothing", file=sys.stderr)
        return 2
    found = circles(nodes, graph)
    for component in found:
        print(f"a circle by {what}: " + " -> ".join(map(shown, path_around(component, graph))))
    if not found:
        print(f"no circle by {what} among {len(nodes)} files")
    return int(bool(found) != expect_circle)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
