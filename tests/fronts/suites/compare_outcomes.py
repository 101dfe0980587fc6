#!/usr/bin/env python3
"""Runs a test executable and compares which of its tests passed and failed with an expected list.

    compare_outcomes.py KIND EXECUTABLE EXPECTED [ARGUMENT...]

KIND says how the outcomes are read: `catch2` and `doctest` run the real framework's XML reporter,
`front-catch2` and `front-doctest` the JUnit report that the fronts' command lines ask for. The
EXPECTED file holds one line per test that runs, `passed NAME` or `failed NAME` ('#' starts a
comment); a test that is hidden, skipped or not selected is in no line. Exits 0 when the two agree.
"""

import subprocess
import sys
import xml.etree.ElementTree as ElementTree

REPORT_ARGUMENTS = {
    "catch2": ["-r", "xml"],
    "doctest": ["-r=xml"],
    "front-catch2": ["-r", "junit"],
    "front-doctest": ["-r=junit"],
}


def framework_outcomes(kind, root):
    outcomes = {}
    for case in root.iter("TestCase"):
        if case.get("skipped") == "true":
            continue
        if kind == "catch2":
            result = case.find("OverallResult")
            passed = result is not None and result.get("success") == "true"
        else:
            result = case.find("OverallResultsAsserts")
            passed = result is not None and result.get("test_case_success") == "true"
        name = case.get("name").strip() if kind == "doctest" else case.get("name")
        # doctest reports a test once per subcase run; it passed only if every run did.
        outcomes[name] = outcomes.get(name, True) and passed
    return outcomes


def front_outcomes(kind, root):
    outcomes = {}
    for case in root.iter("testcase"):
        if case.find("skipped") is not None:
            continue
        name = case.get("name").strip() if kind == "front-doctest" else case.get("name")
        outcomes[name] = case.find("failure") is None and case.find("error") is None
    return outcomes


def expected_outcomes(path):
    outcomes = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].rstrip("\n").rstrip()
            if not line:
                continue
            word, name = line.split(" ", 1)
            outcomes[name] = word == "passed"
    return outcomes


def main():
    kind, executable, expected_path = sys.argv[1:4]
    arguments = [executable] + REPORT_ARGUMENTS[kind] + sys.argv[4:]
    ran = subprocess.run(arguments, capture_output=True, check=False)
    text = ran.stdout.decode("utf-8", "replace")
    try:
        root = ElementTree.fromstring(text[text.index("<?xml"):] if "<?xml" in text else text)
    except (ElementTree.ParseError, ValueError) as error:
        print(f"the report of {' '.join(arguments)} does not read as XML ({error}):\n{text}\n"
              f"{ran.stderr.decode('utf-8', 'replace')}")
        return 1
    found = framework_outcomes(kind, root) if kind in ("catch2", "doctest") else front_outcomes(kind, root)
    expected = expected_outcomes(expected_path)
    if found == expected:
        print(f"{len(found)} tests as expected ({sum(found.values())} passed)")
        return 0
    for name in sorted(set(found) | set(expected)):
        word = lambda outcome: "not run" if outcome is None else ("passed" if outcome else "failed")
        if found.get(name) != expected.get(name):
            print(f"{name}: expected {word(expected.get(name))}, {word(found.get(name))}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
