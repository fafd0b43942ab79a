#!/usr/bin/env python3
"""Runs the suite of a coverage build and requires every line and branch outcome of conversion/ and
translation/ that the build compiles to be reached by a test, or listed below with the reason
that none can reach it.

Each entry names its lines by their text, which must occur exactly once in the file, as the
mutation check names its faults. An entry that excuses something a test reaches after all is
reported too, so that the list stays short and true. The runs under qemu-user's CPU models
count, and so do those of the program as another user: each process writes its own profile.

Usage: tests/coverage_check.py [BUILD_DIR], after `cmake --workflow --preset coverage`
(BUILD_DIR defaults to build-coverage).
"""
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
SCOPE = ("conversion/", "translation/")
OBJECTS = ["cp866to1251", "tests/kernel_test", "tests/conversion_test", "tests/translation_test"]


@dataclass
class Unreached:
    path: str
    text: str  # the lines, as they stand in the file
    reason: str
    branch: str = ""  # only this condition's outcome, not the lines: the condition's text
    outcome: bool = True  # the outcome of that condition that no test reaches
    whole_block: bool = False  # the text opens a block (a function, a namespace), all of which is meant


COMPILED_ONLY = "evaluated by the compiler alone, for the constant tables; static_asserts check them"
CPUID = "leaf 1 of cpuid exists on every x86-64 CPU"

UNREACHED = [
    Unreached("conversion/platform_posix.cpp", "void end_on_keyboard_break(int)", whole_block=True,
              reason="the process ends in it by _exit, which writes no profile; cli.KeyboardBreak and "
                     "cli.SignalDispositions see its status 255"),
    Unreached("conversion/main.cpp", "arguments.subspan(argc > 0 ? 1 : 0)", branch="argc > 0", outcome=False,
              reason="Linux since 5.18 gives a program started with no arguments an empty first one"),
    Unreached("translation/translate_block.cpp", "return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSE4_1);",
              branch="__get_cpuid(1", outcome=False, reason=CPUID),
    Unreached("translation/translate_block.cpp",
              "if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))",
              branch="!__get_cpuid(1", outcome=True, reason=CPUID),
    Unreached("translation/translate_block.cpp",
              "    if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state)\n        return false;",
              reason="no CPU model of qemu-user, nor any system, sets OSXSAVE and AVX without saving the "
                     "AVX state"),
    Unreached("translation/translate_block.cpp", "return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2);",
              branch="__get_cpuid_count(7", outcome=False,
              reason="a CPU that saves AVX state describes it in leaf 13 of cpuid, so it has leaf 7"),
    Unreached("translation/translation.hpp", "namespace detail {", COMPILED_ONLY, whole_block=True),
    Unreached("translation/shuffle_kernel.hpp", "namespace shuffle_detail {", COMPILED_ONLY, whole_block=True),
]


def tool(name):
    for candidate in (f"{name}-14", name):
        if shutil.which(candidate):
            return candidate
    sys.exit(f"coverage check: {name} is missing (Debian's llvm-14)")


def run_suite(build):
    profiles = build / "profiles"
    shutil.rmtree(profiles, ignore_errors=True)
    profiles.mkdir()
    profiles.chmod(0o1777)  # the runs as another user write theirs too
    suite = subprocess.run(["ctest", "--test-dir", str(build), "-LE", "long", "-j", str(os.cpu_count() or 2),
                            "--output-on-failure"],
                           env={**os.environ, "LLVM_PROFILE_FILE": str(profiles / "%p.profraw")})
    if suite.returncode != 0:
        sys.exit("coverage check: the suite failed")
    merged = build / "merged.profdata"
    subprocess.run([tool("llvm-profdata"), "merge", "-sparse", "-o", str(merged), *map(str, profiles.glob("*.profraw"))],
                   check=True)
    return merged


def measured(build, merged):
    """Per file in scope: {line: count} for the lines that hold code, and {(line, column,
    outcome): count} for the branch outcomes."""
    objects = [str(build / OBJECTS[0])] + [argument for name in OBJECTS[1:] for argument in ("-object", str(build / name))]
    shown = subprocess.run([tool("llvm-cov"), "show", "-instr-profile", str(merged), *objects,
                            "-show-branches=count", "-show-instantiations=false"],
                           capture_output=True, text=True, check=True).stdout
    files, current = {}, None
    for line in shown.splitlines():
        if re.match(r"^/\S*:$", line):
            path = Path(line[:-1])
            relative = path.relative_to(REPOSITORY).as_posix() if path.is_relative_to(REPOSITORY) else ""
            current = files.setdefault(relative, ({}, {})) if relative.startswith(SCOPE) else None
            continue
        if current is None:
            continue
        counted = re.match(r"^\s*(\d+)\|\s*([0-9.]+[kMGTPE]?)\|", line)
        if counted:
            number = int(counted[1])
            current[0][number] = max(current[0].get(number, 0), 0 if counted[2] == "0" else 1)
        branch = re.search(r"Branch \((\d+):(\d+)\): \[True: ([^,]+), False: ([^\]]+)\]", line)
        if branch:
            for outcome, count in ((True, branch[3]), (False, branch[4])):
                key = (int(branch[1]), int(branch[2]), outcome)
                current[1][key] = max(current[1].get(key, 0), 0 if count == "0" else 1)
    return files


def lines_of(entry, source_lines, problems):
    text = "\n".join(source_lines)
    if text.count(entry.text) != 1:
        problems.append(f"{entry.path}: the text {entry.text!r} occurs {text.count(entry.text)} times, not once")
        return None
    first = text[:text.index(entry.text)].count("\n") + 1
    last = first + entry.text.count("\n")
    if entry.whole_block:
        depth, opened = 0, False
        for number in range(first, len(source_lines) + 1):
            depth += source_lines[number - 1].count("{") - source_lines[number - 1].count("}")
            opened = opened or "{" in source_lines[number - 1]
            if opened and depth == 0:
                last = number
                break
    return range(first, last + 1)


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else REPOSITORY / "build-coverage").resolve()
    files = measured(build, run_suite(build))
    if not files:
        sys.exit("coverage check: the report holds no file of conversion/ or translation/")
    problems = []
    excused_lines, excused_branches = set(), set()
    for entry in UNREACHED:
        source_lines = (REPOSITORY / entry.path).read_text().splitlines()
        lines = lines_of(entry, source_lines, problems)
        if lines is None:
            continue
        counts, branches = files.get(entry.path, ({}, {}))
        if entry.branch:
            matched = {key for key, count in branches.items()
                       if key[0] in lines and key[2] == entry.outcome and count == 0
                       and source_lines[key[0] - 1][key[1] - 1:].startswith(entry.branch)}
            excused_branches |= {(entry.path, key) for key in matched}
        else:
            matched = {number for number in lines if counts.get(number) == 0}
            matched |= {key for key, count in branches.items() if key[0] in lines and count == 0}
            excused_lines |= {(entry.path, number) for number in lines}
        if not matched:
            problems.append(f"{entry.path}: {entry.text.splitlines()[0].strip()!r} is listed as unreached, "
                            "but the tests reach it")
    for path, (counts, branches) in sorted(files.items()):
        source_lines = (REPOSITORY / path).read_text().splitlines()
        for number, count in sorted(counts.items()):
            if count == 0 and (path, number) not in excused_lines:
                problems.append(f"{path}:{number}: no test reaches {source_lines[number - 1].strip()!r}")
        for (number, column, outcome), count in sorted(branches.items()):
            key = (number, column, outcome)
            if count == 0 and (path, number) not in excused_lines and (path, key) not in excused_branches:
                condition = source_lines[number - 1][column - 1:].strip()
                problems.append(f"{path}:{number}: no test makes {condition!r} {str(outcome).lower()}")
    for problem in problems:
        print(f"coverage check: {problem}", file=sys.stderr)
    if problems:
        return 1
    lines = sum(len(counts) for counts, _ in files.values())
    branches = sum(len(outcomes) for _, outcomes in files.values())
    print(f"coverage check: passed, {len(files)} files, {lines} lines and {branches} branch outcomes, "
          f"{len(UNREACHED)} listed as unreached")
    return 0


if __name__ == "__main__":
    sys.exit(main())
