#!/usr/bin/env python3
"""Checks that the shipped program holds no test entry point.

    tools/check_test_seams.py ROOT PROGRAM

Every function declared in a *_testing.h header under platform/, doskit/ or
scan/ belongs to the testing library, which only the tests link: none may
be defined in PROGRAM (as nm lists its symbols). Prints every one that is
and exits with 1 then, 0 otherwise, and 77 (a skip) without nm.
"""
import os
import re
import shutil
import subprocess
import sys

DECLARATION = re.compile(r"^[A-Za-z][\w:<>,&*\s]*?\b([A-Z]\w*)\s*\(", re.M)


def entry_points(root):
    names = set()
    for top in ("platform", "doskit", "scan"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith("_testing.h"):
                    with open(os.path.join(folder, name), encoding="utf-8") as header:
                        text = re.sub(r"//.*", "", header.read())
                    names.update(DECLARATION.findall(text))
    return names


def main():
    root, program = sys.argv[1], sys.argv[2]
    if shutil.which("nm") is None:
        print("nm is not installed: nothing to look at")
        return 77
    names = entry_points(root)
    listing = subprocess.run(["nm", "-C", "--defined-only", program], capture_output=True, text=True, check=True)
    found = set()
    for line in listing.stdout.splitlines():
        symbol = line.split(" ", 2)[-1]
        found.update(name for name in names if re.match(rf"(\w+::)*{name}\(", symbol))
    for name in sorted(found):
        print(f"{program}: holds the test entry point {name}")
    print(f"{len(names)} test entry points, {len(found)} of them in the program")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
