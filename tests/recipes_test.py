#!/usr/bin/env python3
"""The tree command, as built and installed, run on a DOS-era tree: Cyrillic folder names with
spaces, names in lower and upper case, a folder named like a file, an empty file, a file that
cannot be read, and a second run; and the READMEs, which show its text and the DOS archive's
recipe.

The POSIX command runs with the program on PATH; with CP866TO1251_EMULATOR set (Wine), the .bat
runs under its cmd. Expected bytes come from Python's code-page charts.
"""
import email.utils
import os
import re
import shutil
import subprocess
import tempfile
import struct
import unittest
import zlib
from pathlib import Path

from cli_test import ALL_BYTES, convert, explained_in

PROGRAM = Path(os.environ["CP866TO1251"]).resolve()
EMULATOR = os.environ.get("CP866TO1251_EMULATOR", "").split()
ROOT = Path(__file__).resolve().parent.parent
READMES = ["README.md", "README.ru.md"]
WINDOWS = bool(EMULATOR)
RECIPE = "cp866to1251-tree.bat" if WINDOWS else "cp866to1251-tree"
# The command as the build makes it, beside the program, and as its source is.
TREE_COMMAND = Path(os.environ.get("CP866TO1251_TREE") or PROGRAM.parent / RECIPE).resolve()
TREE_SOURCE = ROOT / "conversion" / RECIPE
OTHER_USER = 65534
TIMEOUT = 300

# 1995-03-14 10:20:31 and on, odd seconds and a fraction that a copy of the date keeps.
FIRST_DATE = 795176431_123456789
TREE = {
    "ПИСЬМА 1995/письмо 1.txt": b"\x8f\xa8\xe1\xec\xac\xae \xb9 1\r\n",
    "ПИСЬМА 1995/ОТЧЁТ.TXT": ALL_BYTES * 3,
    "ПИСЬМА 1995/Старые письма/ПИСЬМО4.Txt": b"\xda\xc4\xc4\xbf\r\n\xb3\x8f\xb3\r\n\xc0\xc4\xc4\xd9\r\n",
    "ПРИКАЗЫ/Приказ 12.DOC": b"\x8f\x90\x88\x8a\x80\x87 \xfc 12, +5\xf8C\x1a\r\n",
    "ПРИКАЗЫ/пустой.txt": b"",
    "АРХИВ.TXT/readme": b"\xf0\xf1 \xb0\xb1\xb2\xdb",
    "АРХИВ.TXT/смета.txt": bytes(range(0x80, 0x100)) * 40,
    "README": b"ascii only\n",
}
UNREADABLE = "АРХИВ.TXT/смета.txt"


def readme_block(readme, marker):
    """The block after the README's marker comment, as a reader copies it."""
    text = (ROOT / readme).read_text(encoding="utf-8")
    found = re.search(re.escape(f"<!-- tests/recipes_test.py {marker} -->") + r"\n```[a-z]*\n(.*?)\n```", text, re.S)
    if not found:
        raise AssertionError(f"{readme} shows no block marked '{marker}'")
    return found.group(1) + "\n"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


# The documents that explain the command's messages, and their names for what it is given.
COMMAND_DOCUMENTS = {
    "README.md": {"SRC": "SRC", "DEST": "DEST", "PATTERN": "PATTERN", "FOLDER": "FOLDER"},
    "README.ru.md": {"SRC": "ИСХОДНАЯ", "DEST": "НОВАЯ", "PATTERN": "ШАБЛОН", "FOLDER": "ПАПКА"},
    "man/cp866to1251-tree.1.in": {"SRC": "SRC", "DEST": "DEST", "PATTERN": "PATTERN", "FOLDER": "FOLDER"},
    "man/ru/cp866to1251-tree.1.in": {"SRC": "ИСХОДНАЯ", "DEST": "ЦЕЛЕВАЯ", "PATTERN": "ШАБЛОН", "FOLDER": "ПАПКА"},
}


def tree_state(folder):
    """Every file under folder: its bytes and, where the recipe keeps them, its date."""
    return {path.relative_to(folder).as_posix(): (path.read_bytes(), None if WINDOWS else path.stat().st_mtime_ns)
            for path in sorted(folder.rglob("*")) if path.is_file()}


class Recipe:

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="recipes "))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.folder.chmod(0o755)
        self.source = self.folder / "Архив 1995 года"
        for number, (name, data) in enumerate(TREE.items()):
            path = self.source / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            date = FIRST_DATE + number * 86_400_000_000_000
            os.utime(path, ns=(date, date))
        self.bin = self.folder / "bin"
        self.bin.mkdir()
        if not WINDOWS:
            (self.bin / "cp866to1251").symlink_to(PROGRAM)
            (self.bin / RECIPE).symlink_to(TREE_COMMAND)

    def run_recipe(self, source, target=None, *pattern, user=None, locale=None, environment=None):
        """Runs the recipe from the test's folder; source and target are paths, or names as typed."""
        given = [name for name in (source, target) if name is not None]
        if WINDOWS:
            # As a user runs it, found on PATH beside the program: cmd /c strips the quotes of a
            # first quoted word.
            typed = [windows_path(name) if isinstance(name, Path) else name for name in given]
            command = [*EMULATOR, "cmd", "/c", RECIPE, *typed, *pattern]
            environment = {**os.environ, "WINEDEBUG": "-all", "WINEPATH": windows_path(TREE_COMMAND.parent), **(environment or {})}
        else:
            command = [RECIPE, *map(str, given), *pattern]
            # A temporary folder of the test's own, which the recipe must leave as it found it.
            temporary = self.folder / "tmp"
            temporary.mkdir(mode=0o777, exist_ok=True)
            temporary.chmod(0o777)
            environment = {**os.environ, "PATH": f"{self.bin}:{os.environ['PATH']}", "TMPDIR": str(temporary),
                           **(environment or {})}
        if locale:
            environment["LC_ALL"] = locale
        options = {}
        if user is not None:
            options = {"user": user, "group": user, "extra_groups": []}
        result = subprocess.run(command, capture_output=True, timeout=TIMEOUT, env=environment, cwd=self.folder,
                                **options)
        if not WINDOWS:
            self.assertEqual(list(temporary.iterdir()), [], "the list of names left in the temporary folder")
        return result

    def expected(self, names):
        return {name: (convert(TREE[name]),
                       None if WINDOWS else (self.source / name).stat().st_mtime_ns) for name in names}

    def test_every_file_of_the_tree_then_the_same_again(self):
        target = self.folder / "Перекодировано"
        # An earlier output that no source names: a second run neither reads nor changes it.
        (target / "ПИСЬМА 1995").mkdir(parents=True)
        (target / "ПИСЬМА 1995" / "старое-1251.txt").write_bytes(b"\xcf\xf0")
        sources_before = tree_state(self.source)
        result = self.run_recipe(self.source, target)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout + result.stderr, b"")
        want = self.expected(TREE)
        want["ПИСЬМА 1995/старое-1251.txt"] = (b"\xcf\xf0", tree_state(target)["ПИСЬМА 1995/старое-1251.txt"][1])
        self.assertEqual(tree_state(target), want)
        again = self.run_recipe(self.source, target)
        self.assertEqual(again.returncode, 0, again.stderr.decode(errors="replace"))
        self.assertEqual(tree_state(target), want)
        self.assertEqual(tree_state(self.source), sources_before)

    def test_only_names_matching_a_pattern_in_any_case(self):
        target = self.folder / "Только txt"
        result = self.run_recipe(self.source, target, "*.txt")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(tree_state(target), self.expected(
            name for name in TREE if name.lower().endswith(".txt")))

    def test_a_destination_inside_the_source_is_refused(self):
        sources_before = tree_state(self.source)
        folders_before = sorted(self.source.rglob("*"))
        cases = [(self.source, self.source), (self.source, self.source / "ПИСЬМА 1995" / "Перекодировано" / "НОВАЯ")]
        if WINDOWS:
            # Windows takes a name in any case, and with a backslash at its end.
            cases += [(self.source, windows_path(self.source / "ПИСЬМА 1995").upper()),
                      (self.source, windows_path(self.source) + "\\"),
                      (windows_path(self.source) + "\\", windows_path(self.source / "НОВАЯ") + "\\")]
        else:
            # Either reached through a symbolic link.
            link = self.folder / "ссылка на архив"
            link.symlink_to(self.source)
            cases += [(self.source, link / "НОВАЯ"), (link, self.source / "НОВАЯ")]
        for source, inside in cases:
            with self.subTest(source=str(source), inside=str(inside)):
                result = self.run_recipe(source, inside)
                self.assertNotEqual(result.returncode, 0)
                self.assertNotEqual(result.stderr, b"")
                self.assertEqual(tree_state(self.source), sources_before)
                self.assertEqual(sorted(self.source.rglob("*")), folders_before, "a folder made inside the source")

    def test_a_pattern_that_matches_no_file_says_so(self):
        # Under LC_ALL=C, find takes no Cyrillic letter for one: nothing matches.
        target = self.folder / "Перекодировано"
        result = self.run_recipe(self.source, target, "*.пис", locale=None if WINDOWS else "C")
        self.assertNotEqual(result.returncode, 0)
        # cmd writes the pattern in a code page of its own; sh as it was given.
        self.assertIn(b"matches" if WINDOWS else "*.пис".encode(), result.stderr)
        self.assertFalse(target.exists(), "a destination made for nothing")

    def test_a_folder_whose_name_ends_in_a_dot(self):
        # Linux takes the name; Windows opens no such folder, and the .bat must not pass over it.
        (self.source / "Ёлкин В.И.").mkdir()
        (self.source / "Ёлкин В.И." / "письмо.txt").write_bytes(TREE["ПИСЬМА 1995/письмо 1.txt"])
        target = self.folder / "Перекодировано"
        result = self.run_recipe(self.source, target)
        if WINDOWS:
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"Windows cannot open a folder whose name ends in a dot", result.stderr)
        else:
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
            self.assertEqual(tree_state(target)["Ёлкин В.И./письмо.txt"][0], convert(TREE["ПИСЬМА 1995/письмо 1.txt"]))

    def test_each_message_is_explained(self):
        # Made by its case, with the names given put back as each document names them: both
        # READMEs and both of the command's manual pages hold it.
        documents = explained_in(*COMMAND_DOCUMENTS)
        source, target, missing = self.folder / "src", self.folder / "out", self.folder / "missing"
        (source / "a").mkdir(parents=True)
        (source / "a" / "x.txt").write_bytes(b"x")
        prefix = RECIPE + ": "
        q = '"' if WINDOWS else ""  # the .bat quotes the names it was given
        cases = [([source], "usage: " + RECIPE + " SRC DEST [PATTERN]"),
                 ([source, source / "new"], prefix + q + "{DEST}" + q + " is inside " + q + "{SRC}" + q),
                 ([source, target, "*.zzz"], prefix + "no file of " + q + "{SRC}" + q + " matches {PATTERN}"),
                 ([missing, target], prefix + '"{SRC}" is not a folder' if WINDOWS else "can't cd to {SRC}")]
        if WINDOWS:
            cases.append(([source, target], prefix + '"{FOLDER}": Windows cannot open a folder whose name ends in a dot or a '
                                                      "blank; rename it"))
        typed = windows_path if WINDOWS else str
        for arguments, message in cases:
            with self.subTest(message=message):
                if "{FOLDER}" in message:
                    (source / "b.").mkdir()
                result = self.run_recipe(*arguments)
                self.assertNotEqual(result.returncode, 0)
                printed = result.stderr.decode(errors="replace").strip()
                for path, name in [(source / "b.", "{FOLDER}"), (source / "new", "{DEST}"), (source, "{SRC}"),
                                   (missing, "{SRC}")]:
                    printed = printed.replace(typed(path), name)
                printed = printed.replace("*.zzz", "{PATTERN}")
                self.assertTrue(printed.endswith(message), f"{printed!r} is not {message!r}")
                for document, names in COMMAND_DOCUMENTS.items():
                    self.assertIn(message.format(**names), documents[document], f"{document} does not explain it")

    def test_names_given_relative_to_the_folder_with_cdpath_set(self):
        # cd follows CDPATH for a name like these, to another folder of the same name.
        if WINDOWS:
            self.skipTest("cmd has no CDPATH")
        elsewhere = self.folder / "Другая папка"
        for name in (self.source.name, "Вывод"):
            (elsewhere / name).mkdir(parents=True)
            (elsewhere / name / "чужое.txt").write_bytes(b"\x80")
        (self.folder / "Вывод").mkdir()
        elsewhere_before = tree_state(elsewhere)
        result = self.run_recipe(self.source.name, "Вывод/Перекодировано", environment={"CDPATH": str(elsewhere)})
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout + result.stderr, b"")
        self.assertEqual(tree_state(self.folder / "Вывод" / "Перекодировано"), self.expected(TREE))
        self.assertEqual(tree_state(elsewhere), elsewhere_before)

    def test_a_failure_in_a_tree_of_many_files_stops_the_rest(self):
        # So many files take xargs more than one batch (of 128 KiB of names at most), and a
        # failure in the first must stop the batches after it.
        if WINDOWS:
            self.skipTest("the .bat has no batches, and 4,000 files under Wine take minutes")
        source = self.folder / "Большой архив"
        for number in range(4000):
            path = source / f"ПАПКА {number // 200:02}" / f"приказ по складу с длинным названием номер {number:04}.txt"
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"\x8f\xe0\xa8\xaa\xa0\xa7 " + str(number).encode())
        found = subprocess.run(["find", ".", "-type", "f", "-print0"], cwd=source, capture_output=True, check=True).stdout
        self.assertGreater(len(found), 2 * 131072)
        order = [name.decode()[2:] for name in found.split(b"\0") if name]
        target = self.folder / "Перекодировано"
        # The fifth cannot be written: a folder stands where it would go.
        (target / order[4]).mkdir(parents=True)
        result = self.run_recipe(source, target)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(order[4].encode(), result.stderr)
        self.assertEqual(sorted(tree_state(target)), sorted(order[:4]))

    def test_stops_at_the_first_failure_with_the_programs_message(self):
        target = self.folder / "Перекодировано"
        user = None
        if WINDOWS:
            # Wine runs as root here, whom no mode stops: the failure is an output that cannot
            # be created, a folder standing where the file would go.
            (target / UNREADABLE).mkdir(parents=True)
            failing, reason = windows_path(target / UNREADABLE).encode(), b"Access denied"
        else:
            (self.source / UNREADABLE).chmod(0)
            if os.geteuid() == 0:
                user = OTHER_USER
                target.mkdir()
                os.chown(target, OTHER_USER, OTHER_USER)
            failing, reason = UNREADABLE.encode(), b"Permission denied"
        results = [self.run_recipe(self.source, target, user=user) for _ in range(2)]
        states = []
        for result in results:
            self.assertNotEqual(result.returncode, 0)
            self.assertRegex(result.stderr, b"cp866to1251: [^\n]*" + re.escape(failing) + b": " + reason)
            state = tree_state(target)
            states.append(state)
            converted = {name for name in state if name in TREE}
            self.assertNotIn(UNREADABLE, converted)
            self.assertEqual({name: state[name] for name in converted}, self.expected(converted))
        self.assertEqual(states[0], states[1])


def dos_archive(members):
    """A ZIP archive as PKZIP wrote it under DOS: made by MS-DOS 2.0, names in code page 866
    with no UTF-8 flag, DOS dates (1995-03-14 13:20:30, local), the archive attribute; each
    member deflated, a folder as an entry of its own. members: {name: bytes, or None for a
    folder}."""
    date, time = ((1995 - 1980) << 9) | (3 << 5) | 14, (13 << 11) | (20 << 5) | (30 >> 1)
    local, central = b"", b""
    for name, data in members.items():
        raw = name.encode("cp866")
        data = data or b""
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packer.compress(data) + packer.flush() if name[-1] != "\\" else b""
        method = 8 if packed else 0
        fields = struct.pack("<HHHHHIIIHH", 20, 0, method, time, date, zlib.crc32(data), len(packed), len(data), len(raw), 0)
        central += (struct.pack("<IH", 0x02014B50, 0x0014) + fields +
                    struct.pack("<HHHII", 0, 0, 0, 0x10 if name[-1] == "\\" else 0x20, len(local)) + raw)
        local += struct.pack("<I", 0x04034B50) + fields + raw + packed
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), len(local), 0)
    return local + central + end


@unittest.skipIf(WINDOWS, "bsdtar is the Linux route")
@unittest.skipUnless(shutil.which("bsdtar"), "no bsdtar (Debian's libarchive-tools), which .ci/run installs")
class DosArchive(unittest.TestCase):
    def test_unpacked_with_its_names_and_dates_then_converted(self):
        members = {"ПИСЬМА\\": None, "ПИСЬМА\\ПИСЬМО1.TXT": TREE["ПИСЬМА 1995/письмо 1.txt"],
                   "ОТЧЕТ №1.TXT": ALL_BYTES}
        for readme in READMES:
            with self.subTest(readme=readme):
                folder = Path(tempfile.mkdtemp(prefix="dos archive "))
                self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
                (folder / "АРХИВ.ZIP").write_bytes(dos_archive(members))
                (folder / "bin").mkdir()
                (folder / "bin" / "cp866to1251").symlink_to(PROGRAM)
                (folder / "bin" / RECIPE).symlink_to(TREE_COMMAND)
                environment = {**os.environ, "PATH": f"{folder / 'bin'}:{os.environ['PATH']}", "TZ": "UTC",
                               "LC_ALL": "C.UTF-8"}
                result = subprocess.run(["sh", "-e", "-c", readme_block(readme, "runs this as dos-archive")], cwd=folder, env=environment,
                                        capture_output=True, timeout=TIMEOUT)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                converted = folder / "АРХИВ-1251"
                self.assertEqual({name: data for name, (data, _) in tree_state(converted).items()},
                                 {"ПИСЬМА/ПИСЬМО1.TXT": convert(members["ПИСЬМА\\ПИСЬМО1.TXT"]),
                                  "ОТЧЕТ №1.TXT": convert(ALL_BYTES)})
                for path in converted.rglob("*"):
                    if path.is_file():
                        self.assertEqual(path.stat().st_mtime, 795187230, path)


@unittest.skipIf(WINDOWS, "arj and convmv are the Linux route")
@unittest.skipUnless(shutil.which("arj") and shutil.which("convmv"), "no arj or convmv (Debian's packages), which .ci/run installs")
class ArjArchive(unittest.TestCase):
    def test_unpacked_with_its_names_and_dates_then_converted(self):
        # Made as under DOS (-2d): names in code page 866, DOS dates; given to arj in a list
        # file, as an argument cannot carry them.
        members = {"ПИСЬМА/ПИСЬМО1.TXT": TREE["ПИСЬМА 1995/письмо 1.txt"], "ОТЧЕТ №1.TXT": ALL_BYTES}
        for readme in READMES:
            with self.subTest(readme=readme):
                folder = Path(tempfile.mkdtemp(prefix="arj archive "))
                self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
                source = bytes(folder) + b"/source"
                os.makedirs(source + "/ПИСЬМА".encode("cp866"))
                for name, data in members.items():
                    path = source + b"/" + name.encode("cp866")
                    Path(os.fsdecode(path)).write_bytes(data)
                    os.utime(path, (795187230, 795187230))
                Path(os.fsdecode(source + b"/names.lst")).write_bytes(b"".join(name.encode("cp866") + b"\n" for name in members))
                environment = {**os.environ, "TZ": "UTC", "LC_ALL": "C.UTF-8"}
                subprocess.run(["arj", "a", "-2d", "-y", str(folder / "АРХИВ.ARJ"), "!names.lst"], cwd=source, env=environment,
                               check=True, capture_output=True, timeout=TIMEOUT)
                (folder / "bin").mkdir()
                (folder / "bin" / "cp866to1251").symlink_to(PROGRAM)
                (folder / "bin" / RECIPE).symlink_to(TREE_COMMAND)
                environment["PATH"] = f"{folder / 'bin'}:{os.environ['PATH']}"
                result = subprocess.run(["sh", "-e", "-c", readme_block(readme, "runs this as arj-archive")], cwd=folder, env=environment,
                                        capture_output=True, timeout=TIMEOUT)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                converted = folder / "АРХИВ-1251"
                self.assertEqual({name: data for name, (data, _) in tree_state(converted).items()},
                                 {name: convert(data) for name, data in members.items()})
                for path in converted.rglob("*"):
                    if path.is_file():
                        self.assertEqual(path.stat().st_mtime, 795187230, path)


class Texts(unittest.TestCase):
    def test_each_readme_shows_the_command_as_it_is_built(self):
        # A .bat is built with CR LF line ends, and shown as any text is.
        built = TREE_COMMAND.read_bytes().replace(b"\r\n", b"\n").decode()
        self.assertEqual(built, TREE_SOURCE.read_text(encoding="utf-8"))
        for readme in READMES:
            with self.subTest(readme=readme):
                self.assertEqual(readme_block(readme, f"checks this is conversion/{RECIPE}"), built)

    @unittest.skipUnless(WINDOWS, "the .bat is built for Windows")
    def test_the_bat_has_cr_lf_line_ends(self):
        # cmd finds a label only in a .bat with CR LF line ends, as Notepad saves it.
        lines = TREE_COMMAND.read_bytes().split(b"\n")
        self.assertTrue(all(line.endswith(b"\r") for line in lines[:-1]) and lines[-1] == b"")

    def test_each_built_page_is_dated_by_the_changelog(self):
        # Its day, month and year as man shows them, against the newest entry's date as Python
        # reads it.
        built = os.environ.get("CP866TO1251_MANUAL_PAGES")
        if not built:
            self.skipTest("CTest names the built pages")
        trailer = next(line for line in (ROOT / "CHANGELOG").read_text(encoding="utf-8").splitlines()
                       if line.startswith(" -- "))
        released = email.utils.parsedate_to_datetime(trailer.split(">", 1)[1].strip()).date()
        for page in built.split(":"):
            with self.subTest(page=page):
                shown = subprocess.run(["groff", "-man", "-K", "utf8", "-Tutf8", "-P-c", "-rLL=80n", page],
                                       capture_output=True, check=True, text=True).stdout
                footer = [line for line in shown.splitlines() if line.strip()][-1]
                found = re.search(r"\b(\d{4})-(\d{2})-(\d{2})\b", footer)
                self.assertIsNotNone(found, footer)
                self.assertEqual(tuple(map(int, found.groups())), (released.year, released.month, released.day), footer)


class TreeCommand(Recipe, unittest.TestCase):
    pass


if __name__ == "__main__":
    unittest.main()
