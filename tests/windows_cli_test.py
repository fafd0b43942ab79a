#!/usr/bin/env python3
"""The byte-exact command-line cases for the Windows program, run under an emulator (Wine).

Expected bytes come from Python's code-page charts, as in cli_test.py.
"""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

from cli_test import ALL_BYTES, convert

PROGRAM = os.environ["CP866TO1251"]
EMULATOR = os.environ.get("CP866TO1251_EMULATOR", "").split()
TIMEOUT = 120
ENVIRONMENT = {**os.environ, "WINEDEBUG": "-all"}


def run(arguments, cwd, stdin=subprocess.DEVNULL):
    return subprocess.run([*EMULATOR, PROGRAM, *arguments], cwd=cwd, stdin=stdin, capture_output=True,
                          timeout=TIMEOUT, env=ENVIRONMENT)


class WindowsProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One emulator server for all cases, instead of one started and stopped for each.
        if EMULATOR and EMULATOR[0].startswith("wine"):
            cls.server = subprocess.Popen(["wineserver", "--persistent=30", "--foreground"], env=ENVIRONMENT)

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "server"):
            subprocess.run(["wineserver", "--kill"], env=ENVIRONMENT)
            cls.server.wait(TIMEOUT)

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def assert_success(self, result):
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0)

    def test_bytes_come_through_exactly(self):
        samples = {
            "all 256 byte values": ALL_BYTES,
            "CR LF, lone LF and CR": b"\x8f\r\n\xe0\n\r\xa8\r\n",
            "0x1A inside": b"\x8f\x1a\xe0\xa8\x1a",
            "empty": b"",
        }
        for what, data in samples.items():
            with self.subTest(what):
                (self.folder / "in.866").write_bytes(data)
                self.assert_success(run(["in.866", "out.1251"], self.folder))
                self.assertEqual((self.folder / "out.1251").read_bytes(), convert(data))
                with open(self.folder / "in.866", "rb") as stdin:
                    result = run([], self.folder, stdin=stdin)
                self.assert_success(result)
                self.assertEqual(result.stdout, convert(data), "standard streams add no CR")

    def test_cyrillic_file_names(self):
        (self.folder / "отчёт.txt").write_bytes(b"\x8f\xe0\xa8\xa2\xa5\xe2\r\n")
        self.assert_success(run(["отчёт.txt", "отчёт-win.txt"], self.folder))
        self.assertEqual((self.folder / "отчёт-win.txt").read_bytes(), b"\xcf\xf0\xe8\xe2\xe5\xf2\r\n")

    def test_missing_input_leaves_the_output_alone(self):
        (self.folder / "existing.1251").write_bytes(b"keep me")
        result = run(["missing.866", "existing.1251"], self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith(b"cp866to1251: missing.866: "), result.stderr)
        self.assertEqual((self.folder / "existing.1251").read_bytes(), b"keep me")

    def test_same_file_refused(self):
        original = ALL_BYTES * 3
        (self.folder / "report.866").write_bytes(original)
        for output in ["report.866", ".\\report.866", "REPORT.866"]:
            with self.subTest(output):
                result = run(["report.866", output], self.folder)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), f"cp866to1251: {output}: input and output are the same file\n")
                self.assertEqual((self.folder / "report.866").read_bytes(), original)


if __name__ == "__main__":
    unittest.main()
