#!/usr/bin/env python3
"""The byte-exact command-line cases for the Windows program, run under an emulator (Wine).

Expected bytes come from Python's code-page charts, as in cli_test.py.
"""
import fcntl
import os
import re
import shutil
import struct
import subprocess
import termios
import tempfile
import unittest
from pathlib import Path

from cli_test import ALL_BYTES, convert

PROGRAM = os.environ["CP866TO1251"]
HELPER = os.environ.get("CP866TO1251_HELPER")
EMULATOR = os.environ.get("CP866TO1251_EMULATOR", "").split()
TIMEOUT = 120
ENVIRONMENT = {**os.environ, "WINEDEBUG": "-all"}


def run(arguments, cwd, stdin=subprocess.DEVNULL):
    return subprocess.run([*EMULATOR, PROGRAM, *arguments], cwd=cwd, stdin=stdin, capture_output=True,
                          timeout=TIMEOUT, env=ENVIRONMENT)


def read_terminal(controller):
    """What a program showed on a terminal, up to its last user leaving it."""
    shown = b""
    while True:  # kept drained, so that the emulator's console never blocks
        try:
            chunk = os.read(controller, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    return shown


def run_helper(arguments, cwd):
    return subprocess.run([*EMULATOR, HELPER, *arguments], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT, env=ENVIRONMENT)


class WindowsProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if EMULATOR and EMULATOR[0].startswith("wine"):
            # One emulator server, with its background services started here, serves all cases.
            # Started by a case instead, the services would tell of a new prefix in its messages,
            # and hold its captured output open until the server ends, so that it seems to hang.
            if "WINEPREFIX" in ENVIRONMENT:
                os.makedirs(ENVIRONMENT["WINEPREFIX"], exist_ok=True)  # the server runs from it
            subprocess.run(["wineserver", "--persistent=60"], env=ENVIRONMENT, timeout=TIMEOUT)
            subprocess.run(["wineboot", "--init"], env=ENVIRONMENT, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
            cls.addClassCleanup(subprocess.run, ["wineserver", "--kill"], env=ENVIRONMENT, timeout=TIMEOUT)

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

    def test_input_that_cannot_be_opened_leaves_the_output_alone(self):
        (self.folder / "folder").mkdir()
        for name in ["missing.866", "folder"]:
            with self.subTest(name):
                (self.folder / "existing.1251").write_bytes(b"keep me")
                result = run([name, "existing.1251"], self.folder)
                self.assertEqual(result.returncode, 1)
                message = result.stderr.decode()
                if name == "folder":
                    self.assertEqual(message, "cp866to1251: folder: Is a directory\n")
                else:
                    # The system's own text, as one line without its closing full stop.
                    self.assertRegex(message, r"\Acp866to1251: missing\.866: [^\r\n]*[^.\r\n ]\n\Z")
                self.assertEqual((self.folder / "existing.1251").read_bytes(), b"keep me")

    def test_three_or_more_arguments_touch_nothing(self):
        for number in range(1, 4):
            (self.folder / f"ОТЧЁТ{number}.TXT").write_bytes(bytes([0x80 + number]) * 10)
        os.utime(self.folder / "ОТЧЁТ2.TXT", ns=(1_000_000_000, 1_000_000_000))
        for arguments in [["ОТЧЁТ1.TXT", "ОТЧЁТ2.TXT", "ОТЧЁТ3.TXT"], ["ОТЧЁТ1.TXT", "ОТЧЁТ2.TXT", "ОТЧЁТ3.TXT", "x"]]:
            with self.subTest(len(arguments)):
                result = run(arguments, self.folder)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(),
                                 "cp866to1251: ОТЧЁТ3.TXT: too many arguments; usage: cp866to1251 [INPUT [OUTPUT]]\n")
                for number in range(1, 4):
                    self.assertEqual((self.folder / f"ОТЧЁТ{number}.TXT").read_bytes(), bytes([0x80 + number]) * 10)
                self.assertEqual((self.folder / "ОТЧЁТ2.TXT").stat().st_mtime_ns, 1_000_000_000)

    def test_a_missing_file_named_like_an_option_says_there_are_none(self):
        hint = ' (there are no options; usage: cp866to1251 [INPUT [OUTPUT]], "" for standard input)'
        for name in ["-", "--help", "/?", "/h"]:
            with self.subTest(name):
                (self.folder / "out.1251").write_bytes(b"keep me")
                result = run([name, "out.1251"], self.folder)
                self.assertEqual(result.returncode, 1)
                message = result.stderr.decode()
                self.assertTrue(message.startswith(f"cp866to1251: {name}: "), message)
                self.assertTrue(message.endswith(hint + "\n"), message)
                self.assertEqual((self.folder / "out.1251").read_bytes(), b"keep me")

    def test_a_cyrillic_name_in_a_message_reads_right_wherever_it_goes(self):
        (self.folder / "Ёлка.txt").write_bytes(b"\x8f")
        expected = "cp866to1251: Ёлка.txt: input and output are the same file"
        arguments = ["Ёлка.txt", "Ёлка.txt"]
        result = run(arguments, self.folder)
        self.assertEqual(result.stderr.decode(), expected + "\n", "into a pipe, as UTF-8")

        with open(self.folder / "errors", "wb") as errors:
            status = subprocess.run([*EMULATOR, PROGRAM, *arguments], cwd=self.folder, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=errors, timeout=TIMEOUT, env=ENVIRONMENT)
        self.assertEqual(status.returncode, 1)
        self.assertEqual((self.folder / "errors").read_bytes(), (expected + "\n").encode(), "into a file, as UTF-8")

        # On a terminal the emulator gives the program a console, which is written as text.
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
        process = subprocess.Popen([*EMULATOR, PROGRAM, *arguments], cwd=self.folder, stdin=terminal,
                                   stdout=terminal, stderr=terminal, start_new_session=True,
                                   env={**ENVIRONMENT, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        os.close(terminal)
        shown = read_terminal(controller)
        self.assertEqual(process.wait(TIMEOUT), 1)
        # The console draws with escape sequences and may move the cursor over blanks.
        visible = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b" ", shown).decode("utf-8")
        self.assertIn(expected, " ".join(visible.split()), "on a console, as written")

    def test_two_messages_on_a_console_take_a_line_each(self):
        # Two failures in one console: each message ends its line, so the next starts a new one.
        (self.folder / "one.txt").write_bytes(b"\x8f")
        (self.folder / "two.txt").write_bytes(b"\x8f")
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
        process = subprocess.Popen([*EMULATOR, "cmd", "/c", f"{PROGRAM} one.txt one.txt & {PROGRAM} two.txt two.txt"],
                                   cwd=self.folder, stdin=terminal, stdout=terminal, stderr=terminal, start_new_session=True,
                                   env={**ENVIRONMENT, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        os.close(terminal)
        shown = read_terminal(controller)
        process.wait(TIMEOUT)
        # The console's own escape sequences aside, the lines as the terminal shows them.
        visible = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).decode("utf-8").replace("\r", "")
        lines = [" ".join(line.split()) for line in visible.split("\n") if line.strip()]
        self.assertEqual(lines, ["cp866to1251: one.txt: input and output are the same file",
                                 "cp866to1251: two.txt: input and output are the same file"], repr(shown))

    def test_a_folder_marked_hidden_read_only_and_system_is_still_a_folder(self):
        (self.folder / "folder").mkdir()
        marked = run_helper(["attributes", "folder"], self.folder)
        if marked.returncode == 3:
            self.skipTest("this file system keeps no marks")
        self.assertEqual(marked.returncode, 0, marked.stderr)
        (self.folder / "existing.1251").write_bytes(b"keep me")
        result = run(["folder", "existing.1251"], self.folder)
        self.assertEqual((result.returncode, result.stderr.decode()), (1, "cp866to1251: folder: Is a directory\n"))
        self.assertEqual((self.folder / "existing.1251").read_bytes(), b"keep me")

    def test_a_read_only_input_is_opened_for_reading_only(self):
        source = self.folder / "in.866"
        source.write_bytes(ALL_BYTES)
        source.chmod(0o444)
        # Mode bits do not stop root, whom the emulator runs as here; an immutable file stops
        # everyone.
        if os.geteuid() == 0:
            if shutil.which("chattr") is None or subprocess.run(["chattr", "+i", str(source)]).returncode != 0:
                self.skipTest("this file system cannot make a file immutable")
            self.addCleanup(subprocess.run, ["chattr", "-i", str(source)])
        self.assert_success(run(["in.866", "out.1251"], self.folder))
        self.assertEqual((self.folder / "out.1251").read_bytes(), convert(ALL_BYTES))

    def test_input_through_a_pipe_made_by_a_windows_program(self):
        data = ALL_BYTES * 1000
        (self.folder / "in.866").write_bytes(data)
        result = run_helper(["pipe", PROGRAM, "in.866"], self.folder)
        self.assert_success(result)
        self.assertEqual(result.stdout, convert(data), "the closed pipe is the end of the input")

    def test_ctrl_c_ends_with_255(self):
        # The emulator makes a console only for a program started on a terminal.
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        process = subprocess.Popen([*EMULATOR, HELPER, "ctrl-c", PROGRAM], cwd=self.folder, stdin=terminal,
                                   stdout=terminal, stderr=terminal, env=ENVIRONMENT, start_new_session=True)
        os.close(terminal)
        shown = read_terminal(controller)
        self.assertEqual(process.wait(TIMEOUT), 255, shown)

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
