#!/usr/bin/env python3
"""Tests of check_bazel_shards.py on hand-made test logs.

Each case lays out the shard documents of a target //t:suite whose executable (a stand-in script)
lists the tests a, b, c, store::opens and the ignored test slow, runs the check and compares its
exit status and messages. Documents are written as the harness's JUnit writer writes them.
Usage: python3 tools/check_bazel_shards_test.py
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check_bazel_shards.py"

LISTING = textwrap.dedent("""\
    #!/usr/bin/env python3
    import json
    print(json.dumps({"type": "suite", "event": "discovery"}))
    for name, ignore in [("a", False), ("b", False), ("c", False), ("store::opens", False), ("slow", True)]:
        print(json.dumps({"type": "test", "event": "discovered", "name": name, "ignore": ignore}))
    """)

# Where the harness files each listed test: (classname, name).
FILED = {"a": ("root", "a"), "b": ("root", "b"), "c": ("integration", "c"),
         "store::opens": ("store", "opens"), "x": ("root", "x")}

EVERY_TEST = ["a", "b", "c", "store::opens"]

BAZEL_STAND_IN = ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites>\n'
                  '<testsuite name="t/suite_shard_1/2" tests="1" failures="0" errors="0">\n'
                  '<testcase name="t/suite_shard_1/2" status="run" duration="0" time="0"></testcase>\n'
                  '</testsuite>\n</testsuites>\n')


def junit(names):
    """The harness's JUnit document for passed tests `names`."""
    cases = "".join('<testcase classname="%s" name="%s" time="0"/>' % FILED[n] for n in names)
    return ('<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" package="test" id="0" '
            'errors="0" failures="0" tests="%d" skipped="0" >%s<system-out/><system-err/></testsuite>'
            '</testsuites>\n' % (len(names), cases))


class CheckBazelShards(unittest.TestCase):
    def run_check(self, shards, only=None):
        """Writes `shards` (per shard: a list of test names, raw document text, or None for no
        document) and runs the check; returns (status, standard error)."""
        with tempfile.TemporaryDirectory() as root:
            executable = Path(root, "bin", "t", "suite")
            executable.parent.mkdir(parents=True)
            executable.write_text(LISTING)
            executable.chmod(0o755)
            for index, content in enumerate(shards, start=1):
                folder = Path(root, "testlogs", "t", "suite", "shard_%d_of_%d" % (index, len(shards)))
                folder.mkdir(parents=True)
                if content is not None:
                    (folder / "test.xml").write_text(content if isinstance(content, str) else junit(content))
            arguments = [sys.executable, str(CHECK), "--bin", str(Path(root, "bin")),
                         "--testlogs", str(Path(root, "testlogs")), "//t:suite"]
            if only is not None:
                arguments[2:2] = ["--only", only]
            run = subprocess.run(arguments, capture_output=True, text=True, check=False,
                                 env=dict(os.environ, CI=""))
            return run.returncode, run.stderr

    def test_accepts(self):
        cases = [
            ("every test in one shard, one shard empty", [["a", "store::opens"], ["b", "c"], []], None),
            ("the filtered test in one shard only", [[], ["b"], []], "b"),
        ]
        for what, shards, only in cases:
            with self.subTest(what):
                status, err = self.run_check(shards, only)
                self.assertEqual((status, err), (0, ""))

    def test_rejects(self):
        cases = [
            ("a test in no shard", [["a", "b"], ["store::opens"]], None,
             ["tests in no shard's test.xml: c"]),
            ("a test in two shards", [["a", "b"], ["b", "c", "store::opens"]], None,
             ["tests named more than once: b (shards 1,2)"]),
            ("a testcase the executable does not list", [EVERY_TEST + ["x"]], None,
             ["testcases the executable does not list: x (classname 'root', shard 1)"]),
            ("a shard without a document", [EVERY_TEST, None, []], None, ["shard 2 wrote no t/suite/shard_2_of_3/test.xml"]),
            ("Bazel's stand-in documents", [BAZEL_STAND_IN, BAZEL_STAND_IN], None,
             ["2 of 2 document(s) are Bazel's stand-in", "tests in no shard's test.xml: a, b, c, store::opens",
              "t/suite/shard_1_of_2/test.xml: not valid against jenkins-junit-4.xsd"]),
            ("a document that is not XML", [EVERY_TEST, "<testsuites>"], None, ["not well-formed XML"]),
            ("a filtered run that ran another test", [["a"], ["b"], []], "b", ["testcases other than 'b': a"]),
            ("a filtered run that ran nothing", [[], [], []], "b", ["tests in no shard's test.xml: b"]),
            ("a filter by a test the executable lacks", [[], []], "nope", ["lists no test named 'nope'"]),
        ]
        schemas = (CHECK.parent.parent.parent / "shared" / "junit-schemas").is_dir()
        for what, shards, only, messages in cases:
            with self.subTest(what):
                status, err = self.run_check(shards, only)
                self.assertEqual(status, 1, err)
                for message in messages:
                    if "not valid against" in message and not schemas:
                        continue
                    self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
