#!/usr/bin/env python3
"""Prints a suite's slowest tests and warns of any that took more than a third of its timeout.

    slow_tests.py BUILD_DIR JUNIT_FILE DEFAULT_TIMEOUT

A test that needs a third of its limit on this machine may pass its limit on a slower one, so the
log of every run says which tests come close, before they fail.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def timeouts(build_dir, default_timeout):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    limits = {}
    for test in json.loads(listing)["tests"]:
        limit = default_timeout
        for prop in test.get("properties", []):
            if prop["name"] == "TIMEOUT":
                limit = float(prop["value"])
        limits[test["name"]] = limit
    return limits


def main():
    build_dir, junit_file, default_timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
    limits = timeouts(build_dir, default_timeout)
    times = [(float(case.get("time", 0)), case.get("name"))
             for case in ElementTree.parse(junit_file).getroot().iter("testcase")]
    times.sort(reverse=True)
    print("Slowest tests (seconds, and the share of their timeout):")
    for seconds, name in times[:8]:
        limit = limits.get(name, default_timeout)
        print(f"  {seconds:7.1f} s  {100 * seconds / limit:3.0f}%  {name}")
    close = [(seconds, name) for seconds, name in times
             if seconds > limits.get(name, default_timeout) / 3]
    for seconds, name in close:
        print(f"warning: {name} took {seconds:.0f} s, more than a third of its "
              f"{limits.get(name, default_timeout):.0f} s timeout")


if __name__ == "__main__":
    main()
