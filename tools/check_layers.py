#!/usr/bin/env python3
"""Checks the program's include structure against its layers.

    tools/check_layers.py [ROOT]

Every #include "..." of a file under scan/, doskit/ and platform/ must
point into a folder that the including file's folder may use (the table in
layers.txt, which the build links the libraries by), and the modules (a
header and its source are one module) must not include each other in a
circle. Prints every breach and exits with 1 when
there is one, 0 otherwise.
"""
import os
import re
import sys


def read_layers(root):
    """The layer table (layers.txt at the top of the tree): each folder with
    the folders its files may include, itself first."""
    allowed = {}
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as table:
        for line in table:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            folder, _, below = line.partition(":")
            allowed[folder.strip()] = [folder.strip()] + below.split()
    return allowed


SOURCE = re.compile(r".*\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_of(path):
    return os.path.splitext(path)[0]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    allowed = read_layers(root)
    files = []
    for top in ("scan", "doskit", "platform"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if SOURCE.match(name):
                    files.append(os.path.relpath(os.path.join(folder, name), root))
    breaches = []
    edges = {}
    for path in sorted(files):
        folder = os.path.dirname(path)
        if folder not in allowed:
            breaches.append(f"{path}: its folder {folder} has no place in the layers")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            included = INCLUDE.findall(source.read())
        for target in included:
            if not os.path.exists(os.path.join(root, target)):
                breaches.append(f"{path}: includes {target}, which does not exist")
                continue
            if os.path.dirname(target) not in allowed[folder]:
                breaches.append(f"{path}: includes {target} across the layers")
            if module_of(target) != module_of(path):
                edges.setdefault(module_of(path), set()).add(module_of(target))
    # Circles between modules: a depth-first walk that meets a module on its
    # own path.
    state = {}
    stack = []
    circles = []

    def visit(module):
        state[module] = "open"
        stack.append(module)
        for target in sorted(edges.get(module, ())):
            if state.get(target) == "open":
                circles.append(stack[stack.index(target):] + [target])
            elif target not in state:
                visit(target)
        stack.pop()
        state[module] = "done"

    for module in sorted(edges):
        if module not in state:
            visit(module)
    for circle in circles:
        breaches.append("include circle: " + " -> ".join(circle))
    for breach in breaches:
        print(breach)
    print(f"{len(files)} files, {sum(len(t) for t in edges.values())} includes between modules, "
          f"{len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
