#!/usr/bin/env python3
"""Times start-up, which is what a user pays when converting a folder of thousands of small
files: one-byte files converted one after another, and a folder of 2000 small files converted
in a shell loop, for each program given and for cat. Rounds are interleaved and the ratios
taken within each round.

    python3 bench/start_up.py [--rounds 7] [NAME=PROGRAM ...]

By default: the dynamic program in build/ and the static one in build-static-x86_64/.
"""
import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
ONE_BYTE_RUNS = 1000
SMALL_FILES = 2000


def loop_time(script, *arguments):
    start = time.perf_counter()
    subprocess.run(["sh", "-c", script, *arguments], check=True)
    return time.perf_counter() - start


def one_byte_files(program, one_byte):
    script = 'i=0; while [ $i -lt "$2" ]; do "$0" "$1" > /dev/null; i=$((i + 1)); done'
    return loop_time(script, program, str(one_byte), str(ONE_BYTE_RUNS)) / ONE_BYTE_RUNS


def folder_of_small_files(program, folder, out):
    script = 'for f in "$1"/*.866; do "$0" "$f" > "$2/${f##*/}.1251"; done'
    return loop_time(script, program, str(folder), str(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("programs", nargs="*", metavar="NAME=PROGRAM")
    options = parser.parse_args()
    programs = dict(p.split("=", 1) for p in options.programs) or {
        "dynamic": str(ROOT / "build" / "cp866to1251"),
        "static": str(ROOT / "build-static-x86_64" / "cp866to1251"),
    }
    programs = {name: path for name, path in programs.items() if Path(path).exists()} | {"cat": "cat"}

    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        one_byte = work / "one.866"
        one_byte.write_bytes(b"\x8f")
        text = subprocess.run([sys.executable, HERE / "make_text.py", str(SMALL_FILES * 4096)],
                              check=True, capture_output=True).stdout
        small = work / "small"
        small.mkdir()
        for index in range(SMALL_FILES):  # 1-4 KiB each, like letters and short reports
            size = 1024 + (index * 1543) % 3072
            (small / f"{index:04}.866").write_bytes(text[index * 4096:index * 4096 + size])
        out = work / "out"
        out.mkdir()

        times = {(kind, name): [] for kind in ("one", "folder") for name in programs}
        names = list(programs)
        for round_number in range(options.rounds):
            turn = names[round_number % len(names):] + names[:round_number % len(names)]
            for name in turn:
                times["one", name].append(one_byte_files(programs[name], one_byte))
                times["folder", name].append(folder_of_small_files(programs[name], small, out))
            print(f"round {round_number + 1}/{options.rounds} done", file=sys.stderr)

    print(f"start-up, median of {options.rounds} interleaved rounds")
    print(f"{'program':<10} {'one-byte file':>14} {'2000 small files':>17}   ratios to the first program and to cat")
    first = names[0]
    for name in names:
        one, folder = (statistics.median(times[kind, name]) for kind in ("one", "folder"))
        ratios = []
        for base in (first, "cat"):
            for kind in ("one", "folder"):
                ratios.append(statistics.median(a / b for a, b in zip(times[kind, name], times[kind, base])))
        print(f"{name:<10} {one * 1e6:11.0f} us {folder * 1e3:14.0f} ms   "
              f"/{first} {ratios[0]:.2f} {ratios[1]:.2f}   /cat {ratios[2]:.2f} {ratios[3]:.2f}")


if __name__ == "__main__":
    main()
