#!/usr/bin/env python3
"""Prints, in one line, the tests a suite skipped and why; nothing when it skipped none.

    skipped_tests.py JUNIT_FILE

A skipped test passes nothing: the suite's summary names each, so that a check that cannot run
on a machine (one that needs root, say) is not taken for one that passed there. A skipped test is
one that ctest did not run, or one that GoogleTest skipped inside a shard that ran many.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest's line for a test it skipped, with its time; the reason it gave is the line before,
# after the line that says where it skipped.
SKIPPED_LINE = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.MULTILINE)


def reason_before(output, end):
    lines = output[:end].splitlines()
    return lines[-1] if len(lines) >= 2 and lines[-2].endswith(": Skipped") else ""


def skipped(junit_file):
    found = []
    for case in ElementTree.parse(junit_file).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        tests = [(test.group(1), reason_before(output, test.start()))
                 for test in SKIPPED_LINE.finditer(output)]
        if case.find("skipped") is not None:
            # ctest's name for a parameterised test ends with a comment on its parameter.
            found.append((case.get("name").split("  #")[0], tests[0][1] if tests else ""))
        else:
            # A shard that ran many: each skipped test once, though its output names it twice.
            found += list(dict(tests).items())
    return found


def main():
    found = skipped(sys.argv[1])
    if found:
        names = "; ".join(f"{name} ({reason})" if reason else name for name, reason in found)
        print(f"{len(found)} skipped: {names}")


if __name__ == "__main__":
    main()
