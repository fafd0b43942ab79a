#!/usr/bin/env python3
"""Drives the real cp866to1251 binary: command line, streams and every refused fault.

The expected bytes come from Python's own code-page charts (the cp866 and cp1251 codecs) plus
a hand-written list of which box-drawing characters become "|" and "_".
"""
import errno
import hashlib
import os
import random
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest
from pathlib import Path

PROGRAM = os.environ["CP866TO1251"]
TIMEOUT = 60

# The system's reason in a message is the C library's text, which differs between libraries.
# These are their texts as written, for the errors the cases provoke.
SYSTEM_REASONS = {
    "glibc": {errno.ENOENT: "No such file or directory", errno.EISDIR: "Is a directory",
              errno.EIO: "Input/output error", errno.ENOSPC: "No space left on device",
              errno.EFBIG: "File too large", errno.EPIPE: "Broken pipe", errno.EBADF: "Bad file descriptor",
              errno.EPERM: "Operation not permitted", errno.EACCES: "Permission denied",
              errno.ENOTDIR: "Not a directory", errno.ELOOP: "Too many levels of symbolic links",
              errno.ENAMETOOLONG: "File name too long", errno.EROFS: "Read-only file system",
              errno.EDQUOT: "Disk quota exceeded"},
    "musl": {errno.ENOENT: "No such file or directory", errno.EISDIR: "Is a directory",
             errno.EIO: "I/O error", errno.ENOSPC: "No space left on device",
             errno.EFBIG: "File too large", errno.EPIPE: "Broken pipe", errno.EBADF: "Bad file descriptor",
             errno.EPERM: "Operation not permitted", errno.EACCES: "Permission denied",
             errno.ENOTDIR: "Not a directory", errno.ELOOP: "Symbolic link loop",
             errno.ENAMETOOLONG: "Filename too long", errno.EROFS: "Read-only file system",
             errno.EDQUOT: "Quota exceeded"},
}[os.environ.get("CP866TO1251_C_LIBRARY", "glibc")]


def system_reason(error):
    return SYSTEM_REASONS[error]


def chart_translation():
    table = bytearray(range(256))
    to_bar = "│║┤╡╢╣├╞╟╠┼╬╫╪"
    to_underscore = "─═┴┬╩╦╧╨╤╥"
    for byte in range(0x80, 0x100):
        character = bytes([byte]).decode("cp866")
        if character in to_bar:
            table[byte] = ord("|")
        elif character in to_underscore:
            table[byte] = ord("_")
        elif "А" <= character <= "я" or character in "Ёё":
            table[byte] = character.encode("cp1251")[0]
        else:
            table[byte] = ord(" ")
    return bytes(table)


EXPECTED_TABLE = chart_translation()
ALL_BYTES = bytes(range(256))


def convert(data):
    return data.translate(EXPECTED_TABLE)


def run(arguments, stdin=subprocess.DEVNULL, **options):
    return subprocess.run([PROGRAM, *arguments], stdin=stdin, capture_output=True,
                          timeout=TIMEOUT, **options)


def shell(script, **options):
    """Runs script under sh with $P set to the program."""
    return subprocess.run(["sh", "-c", script], capture_output=True, timeout=TIMEOUT,
                          env={**os.environ, "P": PROGRAM}, **options)


def can_make_immutable(path):
    if shutil.which("chattr") is None:
        return False
    return subprocess.run(["chattr", "+i", str(path)], capture_output=True).returncode == 0


class InTemporaryFolder(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def write(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        return path

    def make_immutable(self, path):
        if not can_make_immutable(path):
            self.skipTest("this file system cannot make a file immutable")
        self.addCleanup(subprocess.run, ["chattr", "-i", str(path)])

    def assert_success(self, result, stdout=b""):
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, stdout)

    def assert_refused(self, result, name, reason):
        self.assertEqual(result.stderr.decode(), f"cp866to1251: {name}: {reason}\n")
        self.assertEqual(result.returncode, 1)


class Conversion(InTemporaryFolder):
    def test_by_name_redirection_and_pipe(self):
        samples = {
            "all 256 byte values": ALL_BYTES,
            "random 8 MiB": random.Random(866).randbytes(8 << 20),
            "CR LF, lone LF and CR, 0x1A inside": b"\x8f\xe0\xa8\r\n\n\r\x1a\x8f\xe0\xa8\x1a",
            "empty": b"",
        }
        for what, data in samples.items():
            with self.subTest(what):
                source = self.write("in.866", data)
                target = self.folder / "out.1251"
                self.assert_success(run([source, target]))
                self.assertEqual(target.read_bytes(), convert(data))

                with source.open("rb") as stdin:
                    self.assert_success(run([], stdin=stdin), stdout=convert(data))
                self.assert_success(run([source]), stdout=convert(data))

                piped = shell(f'cat "{source}" | "$P" | cat')
                self.assert_success(piped, stdout=convert(data))

    def test_empty_names_mean_the_standard_streams(self):
        source = self.write("in.866", ALL_BYTES)
        target = self.folder / "out.1251"
        self.assert_success(run([source, ""]), stdout=convert(ALL_BYTES))
        with source.open("rb") as stdin:
            self.assert_success(run(["", target], stdin=stdin))
        self.assertEqual(target.read_bytes(), convert(ALL_BYTES), "empty input name")

    def test_names_that_look_like_options_are_files(self):
        for name in ["-", "-h", "--help"]:
            with self.subTest(name):
                self.write(name, b"\x8f")
                self.assert_success(run([name, "out"], cwd=self.folder))
                self.assertEqual((self.folder / "out").read_bytes(), b"\xcf")
        self.assert_refused(run(["/?"]), "/?", system_reason(errno.ENOENT))

    def test_a_missing_file_named_like_an_option_says_there_are_none(self):
        hint = ' (there are no options; usage: cp866to1251 [INPUT [OUTPUT]], "" for standard input)'
        for name in ["-", "-h", "--help", "-x"]:
            with self.subTest(name):
                existing = self.write("out.1251", b"keep me")
                result = run([name, "out.1251"], cwd=self.folder)
                self.assert_refused(result, name, system_reason(errno.ENOENT) + hint)
                self.assertEqual(existing.read_bytes(), b"keep me")
        self.assert_refused(run(["--help"], cwd=self.folder), "--help", system_reason(errno.ENOENT) + hint)
        # Only the input can be asked for with a name like an option.
        source = self.write("in.866", b"x")
        self.assert_refused(run([source, "-o/x"], cwd=self.folder), "-o/x", system_reason(errno.ENOENT))

    def test_longer_existing_output_keeps_nothing_old(self):
        source = self.write("in.866", b"\x80")
        target = self.write("out.1251", b"old contents, much longer than the input")
        self.assert_success(run([source, target]))
        self.assertEqual(target.read_bytes(), b"\xc0")

    def test_new_output_gets_usual_permissions(self):
        source = self.write("in.866", b"x")
        for umask, mode in [(0o022, 0o644), (0o077, 0o600), (0o002, 0o664), (0o000, 0o666)]:
            with self.subTest(umask=oct(umask)):
                target = self.folder / f"out{umask:o}"
                self.assert_success(run([source, target], umask=umask))
                self.assertEqual(target.stat().st_mode & 0o777, mode)

    def test_read_only_input(self):
        source = self.write("in.866", ALL_BYTES)
        source.chmod(0o444)
        target = self.folder / "out.1251"
        options = {}
        if os.geteuid() == 0:
            # Mode bits do not stop root. An immutable file stops everyone; where the file
            # system cannot make one, another user is stopped by the mode bits.
            if can_make_immutable(source):
                self.addCleanup(subprocess.run, ["chattr", "-i", str(source)])
            else:
                self.folder.chmod(0o777)
                options = {"user": 65534, "group": 65534}
        self.assert_success(run([source, target], **options))
        self.assertEqual(target.read_bytes(), convert(ALL_BYTES))

    def test_appending_standard_output_keeps_what_was_there(self):
        source = self.write("in.866", b"\x8f\xe0\xa8")
        log = self.write("log", b"earlier lines\n")
        self.assert_success(shell(f'"$P" "{source}" >> "{log}"'))
        self.assertEqual(log.read_bytes(), b"earlier lines\n\xcf\xf0\xe8")

    def test_devices_are_not_refused(self):
        self.assert_success(run(["/dev/null", "/dev/null"]))
        self.assert_success(run(["/dev/null"]))


def terminal_with_text(data):
    """A terminal to read data from, then its end: a line-mode terminal that changes no byte,
    with the end-of-file key typed after the last line. data must end in a line end."""
    controller, terminal = os.openpty()
    tty.setraw(terminal)
    attributes = termios.tcgetattr(terminal)
    attributes[3] |= termios.ICANON  # lines, and the end-of-file key, but nothing rewritten
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    os.write(controller, data + bytes([attributes[6][termios.VEOF][0]]))
    return controller, terminal


class WhichFileDecides(InTemporaryFolder):
    """Whether the output is emptied, and how it is opened, is the output's own business: every
    kind of input into every state of output gives exactly the converted input."""

    def test_every_input_into_every_output(self):
        text = b"\x8f\xe0\xa8\xa2\xa5\xe2 \xb3\xc4\xda abc\r\n" * 40
        outputs = {"new": None, "longer": b"x" * 5000, "shorter": b"xy", "empty": b""}
        inputs = ["named file", "empty named file", "pipe", "terminal"]
        for input_kind in inputs:
            data = b"" if input_kind == "empty named file" else text
            for output_state, old in outputs.items():
                with self.subTest(input=input_kind, output=output_state):
                    target = self.folder / "out.1251"
                    target.unlink(missing_ok=True)
                    if old is not None:
                        target.write_bytes(old)
                    source = self.write("in.866", data)
                    if input_kind.endswith("named file"):
                        result = run([source, target])
                    elif input_kind == "pipe":
                        result = shell(f'cat "{source}" | "$P" "" "{target}"')
                    else:
                        controller, terminal = terminal_with_text(data)
                        try:
                            result = run(["", target], stdin=terminal)
                        finally:
                            os.close(terminal)
                            os.close(controller)
                    self.assert_success(result)
                    self.assertEqual(target.read_bytes(), convert(data))

    def test_an_output_that_may_be_written_but_not_read(self):
        source = self.write("in.866", ALL_BYTES)
        target = self.write("out.1251", b"old contents, longer than nothing" * 20)
        target.chmod(0o222)
        options = {}
        if os.geteuid() == 0:  # mode bits do not stop root
            self.folder.chmod(0o777)
            source.chmod(0o644)
            options = {"user": 65534, "group": 65534}
        for what, arguments in {"by name": [source, target], "empty input name": ["", target]}.items():
            with self.subTest(what), source.open("rb") as stdin:
                self.assert_success(run(arguments, stdin=stdin, **options))
                target.chmod(0o644)
                self.assertEqual(target.read_bytes(), convert(ALL_BYTES))
                target.write_bytes(b"old" * 100)
                target.chmod(0o222)


class ClosedStandardStreams(InTemporaryFolder):
    """Any of descriptors 0-2 closed: a named file never takes one of their numbers, so no
    message lands in a file and no file is read or written as a standard stream."""

    @staticmethod
    def closing(closed):
        return " ".join(redirection for number, redirection in enumerate(["<&-", ">&-", "2>&-"])
                        if number in closed)

    def combinations(self):
        for mask in range(8):
            yield {number for number in range(3) if mask & (1 << number)}

    def test_conversions(self):
        data = ALL_BYTES * 8
        source = self.write("in.866", data)
        target = self.folder / "out.1251"
        for closed in self.combinations():
            for from_name in [True, False]:
                for to_name in [True, False]:
                    with self.subTest(closed=sorted(closed), input_named=from_name, output_named=to_name):
                        target.write_bytes(b"keep me")
                        arguments = f'"{source if from_name else ""}" "{target if to_name else ""}"'
                        standard_input = "" if from_name or 0 in closed else f'< "{source}"'
                        result = shell(f'"$P" {arguments} {standard_input} {self.closing(closed)}')
                        if not from_name and 0 in closed:
                            failed = "standard input"
                        elif not to_name and 1 in closed:
                            failed = "standard output"
                        else:
                            failed = None
                        if failed is None:
                            self.assert_success(result, stdout=b"" if to_name else convert(data))
                            if to_name:
                                self.assertEqual(target.read_bytes(), convert(data))
                        else:
                            self.assertEqual(result.returncode, 1)
                            expected = f"cp866to1251: {failed}: {system_reason(errno.EBADF)}\n"
                            self.assertEqual(result.stderr.decode(), "" if 2 in closed else expected)
                        if failed or not to_name:
                            self.assertEqual(target.read_bytes(), b"keep me")
                        self.assertEqual(source.read_bytes(), data)

    def test_refusals(self):
        usage = "too many arguments; usage: cp866to1251 [INPUT [OUTPUT]]"
        same = "input and output are the same file"
        original = ALL_BYTES * 4
        cases = [  # the command, the message, the file it names
            ('"$P" f f', "f", same),
            ('"$P" "" f < f', "f", same),
            ('"$P" missing f', "missing", system_reason(errno.ENOENT)),
            ('"$P" f g h', "h", usage),
        ]
        for closed in self.combinations():
            for command, name, reason in cases:
                if 0 in closed and "< f" in command:
                    continue  # the redirection would open it again
                with self.subTest(command, closed=sorted(closed)):
                    file = self.write("f", original)
                    self.write("g", b"keep me")
                    result = shell(f"{command} {self.closing(closed)}", cwd=self.folder)
                    self.assertEqual(result.returncode, 1)
                    expected = "" if 2 in closed else f"cp866to1251: {name}: {reason}\n"
                    self.assertEqual(result.stderr.decode(), expected)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(file.read_bytes(), original)
                    self.assertEqual((self.folder / "g").read_bytes(), b"keep me")


class SignalDispositions(InTemporaryFolder):
    """The cases that depend on signals, under each disposition of SIGINT that a caller may
    leave: the default, ignored (a background job of a script) and blocked."""

    dispositions = {
        "default": lambda: signal.signal(signal.SIGINT, signal.SIG_DFL),
        "ignored": lambda: signal.signal(signal.SIGINT, signal.SIG_IGN),
        "blocked": lambda: signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT}),
    }

    def test_a_write_past_the_file_size_limit(self):
        import resource
        limit = 100_000
        data = random.Random(1).randbytes(300_000)
        source = self.write("in.866", data)
        target = self.folder / "out.1251"
        for what, disposition in self.dispositions.items():
            with self.subTest(what):
                def prepare():
                    disposition()
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                target.unlink(missing_ok=True)
                result = run([source, target], preexec_fn=prepare)
                self.assert_refused(result, str(target), system_reason(errno.EFBIG))
                self.assertEqual(target.read_bytes(), convert(data[:limit]))

    def test_a_closed_pipe_while_its_signal_is_ignored(self):
        source = self.write("in.866", bytes(1 << 20))
        for what, disposition in self.dispositions.items():
            with self.subTest(what):
                def prepare():
                    disposition()
                    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
                reading_end, writing_end = os.pipe()
                os.close(reading_end)
                result = subprocess.run([PROGRAM, source], stdout=writing_end, stderr=subprocess.PIPE,
                                        preexec_fn=prepare, timeout=TIMEOUT)
                os.close(writing_end)
                self.assert_refused(result, "standard output", system_reason(errno.EPIPE))

    def test_a_keyboard_break(self):
        for what, disposition in self.dispositions.items():
            with self.subTest(what):
                process = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, preexec_fn=disposition)
                self.addCleanup(process.kill)
                process.stdin.write(b"\x8f")
                process.stdin.flush()
                self.assertEqual(os.read(process.stdout.fileno(), 10), b"\xcf")
                process.send_signal(signal.SIGINT)
                time.sleep(0.1)  # for a break the program would take, time to end it
                rest, errors = process.communicate(b"\xe0", timeout=TIMEOUT)
                status = process.returncode
                self.assertEqual(errors, b"")
                if what == "default":
                    self.assertEqual((status, rest), (255, b""))
                else:  # ignored stays ignored; blocked stays pending to the end of the run
                    self.assertEqual((status, rest), (0, b"\xf0"))


class RefusedBeforeTouchingTheOutput(InTemporaryFolder):
    def test_three_or_more_arguments(self):
        usage = "too many arguments; usage: cp866to1251 [INPUT [OUTPUT]]"
        source = self.write("ОТЧЁТ1.TXT", ALL_BYTES)
        would_be_output = self.write("ОТЧЁТ2.TXT", b"a user's file")
        self.write("ОТЧЁТ3.TXT", b"another")
        os.utime(would_be_output, ns=(1_000_000_000, 1_000_000_000))
        cases = {
            "three names": ([source.name, would_be_output.name, "ОТЧЁТ3.TXT"], "ОТЧЁТ3.TXT"),
            "five, the third empty": ([source.name, would_be_output.name, "", "-x", "/y"], ""),
            "standard streams and a stray name": (["", "", "stray"], "stray"),
            "a missing input and a third": (["missing", would_be_output.name, "third"], "third"),
        }
        for what, (arguments, named) in cases.items():
            with self.subTest(what):
                reading_end, writing_end = os.pipe()
                os.write(writing_end, b"\x8f" * 100)
                result = run(arguments, cwd=self.folder, stdin=reading_end)
                self.assert_refused(result, named, usage)
                self.assertEqual(result.stdout, b"")
                os.set_blocking(reading_end, False)
                self.assertEqual(os.read(reading_end, 1000), b"\x8f" * 100, "standard input left unread")
                os.close(reading_end)
                os.close(writing_end)
                self.assertEqual(would_be_output.read_bytes(), b"a user's file")
                self.assertEqual(would_be_output.stat().st_mtime_ns, 1_000_000_000)
        self.assertEqual(sorted(path.name for path in self.folder.iterdir()),
                         ["ОТЧЁТ1.TXT", "ОТЧЁТ2.TXT", "ОТЧЁТ3.TXT"], "nothing created")

    def test_a_glob_of_three_files(self):
        for number in range(1, 4):
            self.write(f"ОТЧЁТ{number}.TXT", bytes([0x80 + number]) * 10)
        result = shell('"$P" *.TXT', cwd=self.folder)
        self.assert_refused(result, "ОТЧЁТ3.TXT", "too many arguments; usage: cp866to1251 [INPUT [OUTPUT]]")
        for number in range(1, 4):
            self.assertEqual((self.folder / f"ОТЧЁТ{number}.TXT").read_bytes(), bytes([0x80 + number]) * 10)

    def test_input_that_cannot_be_opened(self):
        (self.folder / "folder").mkdir()
        cases = [("missing", system_reason(errno.ENOENT)), ("folder", "Is a directory")]
        for name, reason in cases:
            with self.subTest(name):
                existing = self.write("existing.1251", b"keep me")
                result = run([name, "existing.1251"], cwd=self.folder)
                self.assert_refused(result, name, reason)
                self.assertEqual(existing.read_bytes(), b"keep me")

                result = run([name, "new.1251"], cwd=self.folder)
                self.assert_refused(result, name, reason)
                self.assertFalse((self.folder / "new.1251").exists())

    def test_closed_standard_input_leaves_a_named_output_alone(self):
        existing = self.write("out.1251", b"keep me")
        result = shell(f'"$P" "" "{existing}" <&-')
        self.assert_refused(result, "standard input", system_reason(errno.EBADF))
        self.assertEqual(existing.read_bytes(), b"keep me")

    def test_standard_input_that_is_a_folder(self):
        folder = os.open(self.folder, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        self.assert_refused(run([], stdin=folder), "standard input", "Is a directory")

    def test_output_that_cannot_be_created_leaves_input_unread(self):
        locked = self.write("locked.1251", b"old")
        cases = [(f"{self.folder}/no/such/folder/out", system_reason(errno.ENOENT)),
                 (str(self.folder), system_reason(errno.EISDIR))]
        if can_make_immutable(locked):
            self.addCleanup(subprocess.run, ["chattr", "-i", str(locked)])
            cases.append((str(locked), system_reason(errno.EPERM)))
        for name, reason in cases:
            with self.subTest(name):
                reading_end, writing_end = os.pipe()
                os.write(writing_end, b"\x8f" * 100)
                result = run(["", name], stdin=reading_end)
                self.assert_refused(result, name, reason)
                os.set_blocking(reading_end, False)
                self.assertEqual(os.read(reading_end, 1000), b"\x8f" * 100, "input untouched")
                os.close(reading_end)
                os.close(writing_end)
        if len(cases) == 3:
            self.assertEqual(locked.read_bytes(), b"old")


class SameFileRefused(InTemporaryFolder):
    def test_named_twice_in_any_spelling(self):
        original = ALL_BYTES * 4
        source = self.write("report.866", original)
        (self.folder / "sub").mkdir()
        os.link(source, self.folder / "hard.866")
        os.symlink("report.866", self.folder / "soft.866")
        for output in ["report.866", "./report.866", "sub/../report.866", str(source),
                       "hard.866", "soft.866"]:
            with self.subTest(output):
                result = run(["report.866", output], cwd=self.folder)
                self.assert_refused(result, output, "input and output are the same file")
                self.assertEqual(source.read_bytes(), original)

    def test_through_standard_streams(self):
        original = b"\x8f\xe0\xa8\r\n" * 1000
        source = self.write("f", original)
        cases = {
            "stdin and stdout": '"$P" < f >> f',
            "stdin and named output": '"$P" "" f < f',
            "named input and stdout": '"$P" f >> f',
        }
        for what, script in cases.items():
            with self.subTest(what):
                # Were it not refused, a file appended to while read would grow until the disk is
                # full; the size limit ends such a run at once.
                result = shell(f"ulimit -f 1024; {script}", cwd=self.folder)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"input and output are the same file", result.stderr)
                self.assertEqual(source.read_bytes(), original)


class FailingWrites(InTemporaryFolder):
    def test_full_device(self):
        source = self.write("in.866", ALL_BYTES)
        self.assert_refused(run([source, "/dev/full"]), "/dev/full", system_reason(errno.ENOSPC))

    def test_file_size_limit(self):
        import resource
        limit = 100_000
        data = random.Random(1).randbytes(1 << 20)
        source = self.write("in.866", data)
        target = self.folder / "out.1251"
        result = run([source, target],
                     preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        self.assert_refused(result, str(target), system_reason(errno.EFBIG))
        self.assertEqual(target.read_bytes(), convert(data[:limit]))

    def test_closed_pipe_while_broken_pipe_signal_is_ignored(self):
        source = self.write("in.866", bytes(1 << 20))
        result = subprocess.run(
            ["bash", "-c", 'trap "" PIPE; "$0" "$1" | head -c 10 > /dev/null; echo ${PIPESTATUS[0]}',
             PROGRAM, source], capture_output=True, timeout=TIMEOUT)
        self.assertEqual(result.stderr.decode(), f"cp866to1251: standard output: {system_reason(errno.EPIPE)}\n")
        self.assertEqual(result.stdout, b"1\n")

    def test_closed_standard_output(self):
        source = self.write("in.866", b"abc")
        result = shell(f'"$P" "{source}" >&-')
        self.assert_refused(result, "standard output", system_reason(errno.EBADF))
        result = shell(f'"$P" < "{source}" >&-')
        self.assert_refused(result, "standard output", system_reason(errno.EBADF))


class ShortWrites(InTemporaryFolder):
    def test_stopped_and_continued_while_writing_into_a_slow_pipe(self):
        # A write blocked on a full pipe returns what it has written so far when the writer is
        # stopped (Ctrl-Z) and continued; the rest must follow, from the right place.
        data = random.Random(4).randbytes(4 << 20)
        source = self.write("in.866", data)
        process = subprocess.Popen([PROGRAM, source], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        received = bytearray()
        for _ in range(8):
            time.sleep(0.05)  # the pipe fills and the write blocks
            received += os.read(process.stdout.fileno(), 20000)  # room for part of a block
            time.sleep(0.02)
            process.send_signal(signal.SIGSTOP)
            time.sleep(0.02)
            process.send_signal(signal.SIGCONT)
        received += process.stdout.read()
        self.assertEqual(process.wait(TIMEOUT), 0)
        self.assertEqual(process.stderr.read(), b"")
        self.assertEqual(len(received), len(data))
        self.assertTrue(received == convert(data), "bytes lost or out of place")


@unittest.skipUnless(shutil.which("strace"), "needs strace for fault injection")
class InjectedFaults(InTemporaryFolder):
    """Faults injected with strace into the program's own calls on one file: the third read or
    write (the program reads and writes in 128 KiB blocks), the emptying of an existing output,
    or its close, which is where some file systems (NFS, a full quota) report a failed write."""

    def test_each_fault_ends_as_it_should(self):
        data = random.Random(2).randbytes(1 << 20)
        source = self.write("in.866", data)
        target = self.folder / "out.1251"
        two_blocks = 2 * 128 * 1024
        old = b"the output's old contents"
        cases = [  # call, error, on which call, file, reason, bytes written (None: the old stay)
            ("read", "EIO", 3, source, system_reason(errno.EIO), two_blocks),
            ("write", "ENOSPC", 3, target, system_reason(errno.ENOSPC), two_blocks),
            ("ftruncate", "EIO", 1, target, system_reason(errno.EIO), None),
            ("close", "EIO", 1, target, system_reason(errno.EIO), len(data)),
            ("read", "EINTR", 3, source, None, len(data)),
            ("write", "EINTR", 3, target, None, len(data)),
        ]
        for call, error, when, path, reason, length in cases:
            with self.subTest(f"{error} on {call}"):
                target.write_bytes(old)
                result = subprocess.run(
                    ["strace", "-o", "/dev/null", "-e", f"trace={call}", "-e",
                     f"inject={call}:error={error}:when={when}", "-P", str(path), PROGRAM, str(source), str(target)],
                    capture_output=True, timeout=TIMEOUT,
                    # LeakSanitizer, where built in, cannot run under ptrace.
                    env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
                if reason is None:
                    self.assert_success(result)
                else:
                    self.assert_refused(result, str(path), reason)
                written = target.read_bytes()
                if length is None:
                    self.assertEqual(written, old)
                    continue
                self.assertEqual(len(written), length)
                self.assertEqual(written, convert(data[:length]))

    def test_a_failing_close_of_standard_output_into_a_file(self):
        # The file system reports a failed write as late as the close, for standard output as for
        # a named output.
        data = random.Random(5).randbytes(300_000)
        source = self.write("in.866", data)
        target = self.folder / "out.1251"
        for what, arguments, stdin in [("named input", [str(source)], subprocess.DEVNULL),
                                       ("standard input", [], "source")]:
            with self.subTest(what), target.open("wb") as stdout, source.open("rb") as input_file:
                result = subprocess.run(
                    ["strace", "-o", "/dev/null", "-e", "trace=close", "-e", "inject=close:error=EIO",
                     "-P", str(target), PROGRAM, *arguments],
                    stdin=input_file if stdin == "source" else stdin, stdout=stdout, stderr=subprocess.PIPE,
                    timeout=TIMEOUT, env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
                self.assert_refused(result, "standard output", system_reason(errno.EIO))
                self.assertEqual(target.read_bytes(), convert(data))


def explained_in(*documents):
    """The text of each document as a reader sees it, blanks and line breaks made one blank: a
    README as it is written, a manual page as groff shows it."""
    root = Path(__file__).resolve().parent.parent
    texts = {}
    for document in documents:
        if document.endswith(".md"):
            text = (root / document).read_text(encoding="utf-8")
        else:
            text = subprocess.run(["groff", "-man", "-K", "utf8", "-Tutf8", "-P-cbou", "-rLL=2000n", str(root / document)],
                                  capture_output=True, check=True, text=True).stdout
        texts[document] = " ".join(text.split())
    return texts


class MessagesExplained(InTemporaryFolder):
    """Each message the program prints, made by its failure case, is listed with what it means
    in both READMEs and both manual pages, as it is printed."""

    documents = explained_in("README.md", "README.ru.md", "man/cp866to1251.1.in", "man/ru/cp866to1251.1.in")

    def assert_explained(self, result, name, reason=None):
        prefix = f"cp866to1251: {name}: "
        message = result.stderr.decode()
        self.assertTrue(message.startswith(prefix) and message.endswith("\n") and message.count("\n") == 1, message)
        self.assertEqual(result.returncode, 1)
        printed = message[len(prefix):-1]
        if reason is not None:
            self.assertEqual(printed, reason)
        for document, text in self.documents.items():
            self.assertTrue(" ".join(printed.split()) in text, f"{document} does not explain \"{printed}\"")

    def test_the_programs_own_reasons(self):
        source = self.write("ОТЧЁТ.TXT", b"\x8e\xe2\xe7\xa5\xe2")
        cases = [
            ([str(source), "out", "*.TXT"], "*.TXT", None),
            (["--help"], "--help", None),
            ([str(source), str(source)], str(source), "input and output are the same file"),
            ([str(self.folder)], str(self.folder), "Is a directory"),
        ]
        for arguments, name, reason in cases:
            with self.subTest(arguments=arguments):
                self.assert_explained(run(arguments, cwd=self.folder), name, reason)

    def test_the_systems_reasons_met_by_their_cases(self):
        source = self.write("ОТЧЁТ.TXT", b"\x8e\xe2\xe7\xa5\xe2" * 100)
        (self.folder / "петля").symlink_to(self.folder / "петля")
        long_name = str(self.folder / ("Д" * 200))
        cases = [
            ([str(self.folder / "нет.txt")], str(self.folder / "нет.txt"), errno.ENOENT),
            ([str(source), str(self.folder / "нет" / "out")], str(self.folder / "нет" / "out"), errno.ENOENT),
            ([f"{source}/x"], f"{source}/x", errno.ENOTDIR),
            ([str(self.folder / "петля")], str(self.folder / "петля"), errno.ELOOP),
            ([long_name], long_name, errno.ENAMETOOLONG),
            ([str(source), str(self.folder)], str(self.folder), errno.EISDIR),
            ([str(source), "/dev/full"], "/dev/full", errno.ENOSPC),
        ]
        for arguments, name, error in cases:
            with self.subTest(error=errno.errorcode[error]):
                self.assert_explained(run(arguments), name, system_reason(error))
        # A file size limit, its signal ignored, and a reader gone while SIGPIPE is ignored. The
        # limit (200 blocks, 100 KiB or more) leaves room for a coverage build's own profile.
        large = self.write("large.866", bytes(4 << 20))
        for script, name, error in [(f'ulimit -f 200; trap "" XFSZ; "$P" "{large}" out', "out", errno.EFBIG),
                                    # The program's own status, not head's.
                                    (f'trap "" PIPE; exit $({{ {{ "$P" "{large}"; echo $? >&4; }} | head -c 1 > /dev/null; }} 4>&1)',
                                     "standard output", errno.EPIPE)]:
            with self.subTest(error=errno.errorcode[error]):
                self.assert_explained(shell(script, cwd=self.folder), name, system_reason(error))

    @unittest.skipUnless(shutil.which("strace"), "needs strace for fault injection")
    def test_the_systems_reasons_injected(self):
        # What the test's machine cannot make: a file it may not read (as root, every file may be
        # read), a read-only medium, a protected file, a full quota, a bad medium.
        source = self.write("ОТЧЁТ.TXT", b"\x8e\xe2\xe7\xa5\xe2" * 100)
        target = self.folder / "out.1251"
        # musl opens with open where the system has it, glibc with openat; "?" passes over a call
        # the system lacks.
        opening = "?open,openat"
        cases = [(opening, errno.EACCES, source), (opening, errno.EROFS, target), (opening, errno.EPERM, target),
                 ("write", errno.EDQUOT, target), ("read", errno.EIO, source)]
        for call, error, path in cases:
            with self.subTest(error=errno.errorcode[error]):
                result = subprocess.run(
                    ["strace", "-o", "/dev/null", "-e", f"trace={call}", "-e", f"inject={call}:error={errno.errorcode[error]}",
                     "-P", str(path), PROGRAM, str(source), str(target)],
                    capture_output=True, timeout=TIMEOUT, env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
                self.assert_explained(result, str(path), system_reason(error))


class LargeInputs(InTemporaryFolder):
    """Past 4 GiB: a sparse 5 GiB input with text at both ends and across the 4 GiB mark,
    by name and through a pipe, counted and checksummed on the fly without a copy on disk."""

    size = 5 << 30
    pieces = {0: ALL_BYTES, (4 << 30) - 100: ALL_BYTES, (4 << 30) + 4096: ALL_BYTES * 3, (5 << 30) - 256: ALL_BYTES}

    def expected_digest(self):
        digest = hashlib.sha256()
        zeros = bytes(1 << 20)
        position = 0
        for offset, piece in sorted(self.pieces.items()):
            while position < offset:
                step = min(len(zeros), offset - position)
                digest.update(zeros[:step])
                position += step
            digest.update(convert(piece))
            position += len(piece)
        while position < self.size:
            step = min(len(zeros), self.size - position)
            digest.update(zeros[:step])
            position += step
        return digest.hexdigest()

    def test_five_gibibytes(self):
        source = self.folder / "sparse.866"
        with source.open("wb") as out:
            out.truncate(self.size)
            for offset, piece in self.pieces.items():
                out.seek(offset)
                out.write(piece)
        expected = self.expected_digest()
        for what, command in [("by name", f'"$P" "{source}"'),
                              ("through a pipe", f'head -c {self.size} "{source}" | "$P"')]:
            with self.subTest(what):
                process = subprocess.Popen(["sh", "-c", command], stdout=subprocess.PIPE,
                                           env={**os.environ, "P": PROGRAM})
                digest, count = hashlib.sha256(), 0
                while chunk := process.stdout.read(1 << 20):
                    digest.update(chunk)
                    count += len(chunk)
                self.assertEqual(process.wait(), 0)
                self.assertEqual(count, self.size)
                self.assertEqual(digest.hexdigest(), expected)


class SpecialStreams(InTemporaryFolder):
    def test_terminal_as_input_and_as_output(self):
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        tty.setraw(terminal)  # no echo, no line ends rewritten: bytes as they are
        process = subprocess.Popen([PROGRAM], stdin=terminal, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.write(controller, b"\x8f\xe0\xa8\xa2\xa5\xe2")
        ready, _, _ = select.select([process.stdout], [], [], TIMEOUT)
        self.assertTrue(ready)
        self.assertEqual(os.read(process.stdout.fileno(), 100), b"\xcf\xf0\xe8\xe2\xe5\xf2")
        process.send_signal(signal.SIGINT)  # a raw terminal has no end-of-file key
        self.assertEqual(process.wait(TIMEOUT), 255)
        self.assertEqual(process.stderr.read(), b"")

        process = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=terminal, stderr=subprocess.PIPE)
        process.communicate(b"\xb3\x8f\xc4", timeout=TIMEOUT)
        self.assertEqual(process.returncode, 0)
        ready, _, _ = select.select([controller], [], [], TIMEOUT)
        self.assertTrue(ready)
        self.assertEqual(os.read(controller, 100), b"|\xcf_")
        os.close(terminal)

    def test_socket_pair_as_both_streams(self):
        ours, theirs = socket.socketpair()
        with ours, theirs:
            process = subprocess.Popen([PROGRAM], stdin=theirs, stdout=theirs, stderr=subprocess.PIPE)
            ours.sendall(ALL_BYTES)
            ours.shutdown(socket.SHUT_WR)
            received = b""
            while len(received) < 256 and (chunk := ours.recv(4096)):
                received += chunk
            self.assertEqual(process.wait(TIMEOUT), 0)
            self.assertEqual(process.stderr.read(), b"")
            self.assertEqual(received, convert(ALL_BYTES))

    def test_null_device_and_closed_standard_input(self):
        self.assert_success(run([], stdin=subprocess.DEVNULL))
        self.assert_refused(shell('"$P" <&-'), "standard input", system_reason(errno.EBADF))


class KeyboardBreak(unittest.TestCase):
    def test_break_ends_with_255_and_an_exact_prefix(self):
        process = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        piece = b"\x8f\xe0\xa8\xa2\xa5\xe2\r\n"
        process.stdin.write(piece)
        process.stdin.flush()
        # The piece must come out while the input is still open: the program streams.
        ready, _, _ = select.select([process.stdout], [], [], TIMEOUT)
        self.assertTrue(ready, "no output while the input stayed open")
        self.assertEqual(os.read(process.stdout.fileno(), 1000), convert(piece))

        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(TIMEOUT), 255)
        self.assertEqual(process.stdout.read(), b"")
        self.assertEqual(process.stderr.read(), b"")

    def test_break_while_busy_converting(self):
        data = random.Random(3).randbytes(64 << 20)
        with tempfile.NamedTemporaryFile() as source:
            source.write(data)
            source.flush()
            process = subprocess.Popen([PROGRAM, source.name], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.addCleanup(process.kill)
            received = process.stdout.read(1 << 20)
            process.send_signal(signal.SIGINT)
            received += process.stdout.read()
            self.assertEqual(process.wait(TIMEOUT), 255)
            self.assertEqual(process.stderr.read(), b"")
            self.assertLess(len(received), len(data))
            self.assertEqual(received, convert(data[:len(received)]))


if __name__ == "__main__":
    unittest.main()
