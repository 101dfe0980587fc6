#!/usr/bin/env python3
"""Checks the JUnit documents a sharded `bazel test` run left under bazel-testlogs.

For each target: every shard wrote a test.xml; every test the built executable lists (its JSON
listing, ignored tests aside: a JUnit document leaves them out) is named by exactly one testcase
of exactly one shard, and no testcase names anything else; each document is valid against every
Jenkins JUnit schema in ../shared/junit-schemas/ (relative to the project root; a missing folder
is an error under CI, with CI set, and a warning otherwise). With --only NAME the run was filtered
(`--test_filter=NAME`): the documents must name that test once and nothing else.

Usage: check_bazel_shards.py --bin BAZEL_BIN --testlogs BAZEL_TESTLOGS [--only NAME] LABEL...
Exits 1 with one line per problem found.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SCHEMAS = ["jenkins-xunit-junit-10.xsd", "jenkins-junit-4.xsd"]
SCHEMA_DIR = Path(__file__).resolve().parent.parent.parent / "shared" / "junit-schemas"
SHARD_DIR = re.compile(r"shard_(\d+)_of_(\d+)")
# How many names of one kind of problem a message shows before it only counts the rest.
SHOWN_NAMES = 10
# Variables of Bazel's test protocol that would change what the executable lists.
PROTOCOL_VARIABLES = ["TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE",
                      "TESTBRIDGE_TEST_ONLY", "XML_OUTPUT_FILE"]


class Problems:
    """The problems found so far, one line each, with documents named relative to the test logs."""

    def __init__(self, testlogs):
        self.lines = []
        self.testlogs = Path(testlogs)

    def shown(self, document):
        """`document` relative to the test logs folder, as messages name it."""
        try:
            return str(Path(document).relative_to(self.testlogs))
        except ValueError:
            return str(document)

    def add(self, text):
        self.lines.append(text)

    def names(self, what, names):
        names = sorted(names)
        if not names:
            return
        shown = ", ".join(names[:SHOWN_NAMES])
        more = len(names) - SHOWN_NAMES
        self.add("%s: %s%s" % (what, shown, " and %d more" % more if more > 0 else ""))


def package_and_name(label):
    """("tests", "new_alarm_intake") for //tests:new_alarm_intake."""
    match = re.fullmatch(r"//([^:]*):(.+)", label)
    if not match:
        raise SystemExit("error: expected a label //package:name, got %r" % label)
    return match.group(1), match.group(2)


def listed_tests(executable):
    """The names of the tests `executable` lists, ignored ones left out."""
    env = {k: v for k, v in os.environ.items() if k not in PROTOCOL_VARIABLES}
    env["TOOLCHAIN_BOOTSTRAP"] = "1"
    run = subprocess.run([str(executable), "-Z", "unstable-options", "--list", "--format", "json"],
                         env=env, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit("error: %s --list --format json exited with %d: %s"
                         % (executable, run.returncode, run.stderr.strip()))
    names = []
    for line in run.stdout.splitlines():
        event = json.loads(line)
        if event.get("type") == "test" and event.get("event") == "discovered" and not event["ignore"]:
            names.append(event["name"])
    return names


def junit_keys(name):
    """Every (classname, name) pair under which the JUnit writer can file the test `name`.

    The classname depends on the test's kind, which the listing does not give: "integration" or
    "unknown" with the whole name, a unit test split at its last "::" (or "root" with the whole
    name), a documentation example split at its first " - ", both parts trimmed.
    """
    keys = {("integration", name), ("unknown", name), ("root", name), ("root", name.strip())}
    if "::" in name:
        scope, _, last = name.rpartition("::")
        keys.add((scope, last))
    if " - " in name:
        scope, _, rest = name.partition(" - ")
        keys.add((scope.strip(), rest.strip()))
    return keys


def shard_documents(target_logs, problems, label):
    """The test.xml of each shard of a target, in shard order; one document when unsharded."""
    shards = {}
    for entry in sorted(target_logs.iterdir()) if target_logs.is_dir() else []:
        match = SHARD_DIR.fullmatch(entry.name)
        if match and entry.is_dir():
            shards[int(match.group(1))] = (int(match.group(2)), entry / "test.xml")
    if not shards:
        document = target_logs / "test.xml"
        if not document.is_file():
            problems.add("%s: no test.xml under %s (did `bazel test` run it?)" % (label, target_logs))
            return []
        return [document]
    totals = {total for total, _ in shards.values()}
    if len(totals) != 1 or sorted(shards) != list(range(1, max(totals) + 1)):
        problems.add("%s: inconsistent shard folders under %s: %s"
                     % (label, target_logs, ", ".join("shard_%d_of_%d" % (k, shards[k][0]) for k in sorted(shards))))
    documents = []
    for index in sorted(shards):
        document = shards[index][1]
        if not document.is_file():
            problems.add("%s: shard %d wrote no %s" % (label, index, problems.shown(document)))
        else:
            documents.append(document)
    return documents


def testcases(document, problems):
    """The (classname, name) pair of each testcase element of `document`."""
    try:
        root = ElementTree.parse(document).getroot()
    except ElementTree.ParseError as error:
        problems.add("%s: not well-formed XML: %s" % (problems.shown(document), error))
        return []
    return [(case.get("classname", ""), case.get("name", "")) for case in root.iter("testcase")]


def check_target(label, args, problems):
    """Checks the documents of one target against what its executable lists."""
    package, name = package_and_name(label)
    listed = listed_tests(Path(args.bin) / package / name)
    if args.only is not None:
        if args.only not in listed:
            problems.add("%s: lists no test named %r" % (label, args.only))
        listed = [args.only]
    owner = {}
    for test in listed:
        for key in junit_keys(test):
            owner[key] = test

    documents = shard_documents(Path(args.testlogs) / package / name, problems, label)
    seen = {test: [] for test in listed}
    unknown = set()
    generic = 0
    for shard, document in enumerate(documents, start=1):
        for classname, case_name in testcases(document, problems):
            test = owner.get((classname, case_name))
            if test is not None:
                seen[test].append(shard)
            elif case_name.startswith("%s/%s" % (package, name)):
                generic += 1
            else:
                unknown.add("%s (classname %r, shard %d)" % (case_name, classname, shard))
    if generic:
        # Bazel writes a document of its own, one testcase named after the target, when the test
        # wrote none to XML_OUTPUT_FILE.
        problems.add("%s: %d of %d document(s) are Bazel's stand-in (one testcase named after the target): "
                     "the test wrote no JUnit document to XML_OUTPUT_FILE" % (label, generic, len(documents)))
    problems.names("%s: tests in no shard's test.xml" % label, [t for t, s in seen.items() if not s])
    problems.names("%s: tests named more than once" % label,
                   ["%s (shards %s)" % (t, ",".join(map(str, s))) for t, s in seen.items() if len(s) > 1])
    what = "testcases other than %r" % args.only if args.only is not None else "testcases the executable does not list"
    problems.names("%s: %s" % (label, what), unknown)
    return documents


def validate(documents, problems):
    """Validates each document against every JUnit schema."""
    if not SCHEMA_DIR.is_dir():
        if os.environ.get("CI"):
            problems.add("JUnit schema folder %s is missing (required under CI)" % SCHEMA_DIR)
        else:
            print("warning: %s is missing; the documents were not validated" % SCHEMA_DIR, file=sys.stderr)
        return
    xmllint = shutil.which("xmllint")
    if xmllint is None:
        problems.add("xmllint not found (Debian package libxml2-utils)")
        return
    for document in documents:
        for schema in SCHEMAS:
            run = subprocess.run([xmllint, "--noout", "--schema", str(SCHEMA_DIR / schema), str(document)],
                                 capture_output=True, text=True, check=False)
            if run.returncode != 0:
                first = next((l for l in run.stderr.splitlines() if l.strip()), "")
                shown = problems.shown(document)
                problems.add("%s: not valid against %s: %s" % (shown, schema, first.replace(str(document) + ":", "line ")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="`bazel info bazel-bin`")
    parser.add_argument("--testlogs", required=True, help="`bazel info bazel-testlogs`")
    parser.add_argument("--only", help="the run was filtered with --test_filter=ONLY")
    parser.add_argument("labels", nargs="+", metavar="LABEL")
    args = parser.parse_args()

    problems = Problems(args.testlogs)
    documents = []
    for label in args.labels:
        documents += check_target(label, args, problems)
    validate(documents, problems)
    if problems.lines:
        for line in problems.lines:
            print("error: " + line, file=sys.stderr)
        print("check_bazel_shards: %d problem(s) in %d document(s)" % (len(problems.lines), len(documents)),
              file=sys.stderr)
        return 1
    named = "only %r" % args.only if args.only is not None else "every test in exactly one shard"
    print("check_bazel_shards: %d document(s) of %s: %s, all valid" % (len(documents), ", ".join(args.labels), named))
    return 0


if __name__ == "__main__":
    sys.exit(main())
