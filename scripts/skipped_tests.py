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

# GoogleTest's line for a test it skipped, with its time, and the reason it printed before it.
SKIPPED_LINE = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.MULTILINE)
REASON = re.compile(r": Skipped\n(.*)\n")


def skipped(junit_file):
    found = []
    for case in ElementTree.parse(junit_file).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        if case.find("skipped") is not None:
            reason = REASON.search(output)
            found.append((case.get("name"), reason.group(1) if reason else ""))
            continue
        for test in SKIPPED_LINE.finditer(output):
            before = output[:test.start()]
            reason = REASON.findall(before[before.rfind("[ RUN      ] " + test.group(1)):])
            found.append((test.group(1), reason[0] if reason else ""))
    return found


def main():
    found = skipped(sys.argv[1])
    if found:
        names = "; ".join(f"{name} ({reason})" if reason else name for name, reason in found)
        print(f"{len(found)} skipped: {names}")


if __name__ == "__main__":
    main()
