#!/usr/bin/env python3
"""Times cp866to1251 against cat, dd, tr and iconv on a large page-cached CP866 file.

Three ways out: into a file, into /dev/null and into a pipe. The rounds are interleaved, so a
change in the machine's load touches every tool alike; the ratios are taken within each round.
Prints medians, min-max and ratios, checks them against the speed goals, and draws a bar chart
of the ratios with gnuplot where it is installed.

    python3 bench/compare.py --program build/cp866to1251 [--rounds 9] [--size-mib 1024]
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
LETTERS_FROM = r"\200-\257\340-\357\360\361"
LETTERS_TO = r"\300-\357\360-\377\250\270"


def tools(program):
    # Each takes the input path and gives (arguments, reads standard input?).
    return {
        "cp866to1251": lambda path: ([program, path], False),
        "cat": lambda path: (["cat", path], False),
        "dd bs=128K": lambda path: (["dd", f"if={path}", "bs=128K", "status=none"], False),
        "tr": lambda path: (["tr", LETTERS_FROM, LETTERS_TO], True),
        "iconv": lambda path: (["iconv", "-c", "-f", "CP866", "-t", "CP1251", path], False),
    }


def make_input(path, size):
    if path.exists() and path.stat().st_size == size:
        return
    seed = subprocess.run([sys.executable, HERE / "make_text.py", str(8 << 20)],
                          check=True, capture_output=True).stdout
    with path.open("wb") as out:
        for _ in range(size // len(seed)):
            out.write(seed)
        out.write(seed[: size % len(seed)])


def timed(arguments, stdin_path, stdout):
    """Runs one command with stdout going to a file object, or to a pipe read by cat."""
    environment = {**os.environ, "LC_ALL": "C"}
    with open(stdin_path, "rb") if stdin_path else open(os.devnull, "rb") as stdin:
        start = time.perf_counter()
        if stdout == "pipe":
            writer = subprocess.Popen(arguments, stdin=stdin, stdout=subprocess.PIPE, env=environment)
            reader = subprocess.Popen(["cat"], stdin=writer.stdout, stdout=subprocess.DEVNULL)
            writer.stdout.close()
            statuses = [writer.wait(), reader.wait()]
        else:
            statuses = [subprocess.run(arguments, stdin=stdin, stdout=stdout, env=environment).returncode]
        elapsed = time.perf_counter() - start
    if any(statuses):
        sys.exit(f"{arguments[0]} failed: {statuses}")
    return elapsed


def run_scenario(kind, arguments, reads_stdin, input_path, output_path):
    stdin_path = input_path if reads_stdin else None
    if kind == "file->file":
        # The program names its output; the others get it as a truncated file, as from ">".
        if arguments[0].endswith("cp866to1251"):
            return timed(arguments + [str(output_path)], stdin_path, subprocess.DEVNULL)
        if arguments[0] == "dd":
            return timed(arguments + [f"of={output_path}"], stdin_path, None)
        with output_path.open("wb") as out:
            return timed(arguments, stdin_path, out)
    if kind == "file->/dev/null":
        with open(os.devnull, "wb") as out:
            return timed(arguments, stdin_path, out)
    return timed(arguments, stdin_path, "pipe")


def start_up(command, one_byte, runs):
    loop = 'i=0; while [ $i -lt "$2" ]; do "$0" "$1" > /dev/null; i=$((i + 1)); done'
    start = time.perf_counter()
    subprocess.run(["sh", "-c", loop, command, one_byte, str(runs)], check=True)
    return (time.perf_counter() - start) / runs


def peak_rss_kib(program, input_path):
    """Peak RSS by GNU time: Python's own wait4 would count the pages of the forked Python."""
    if not Path("/usr/bin/time").exists():
        return None
    result = subprocess.run(["/usr/bin/time", "-f", "%M", program, input_path, os.devnull],
                            capture_output=True, text=True, check=True)
    return int(result.stderr.split()[-1])


def median_range(values):
    return statistics.median(values), min(values), max(values)


def draw_chart(ratios, path, machine):
    if shutil.which("gnuplot") is None:
        print(f"\ngnuplot is not installed (apt-get install gnuplot-nox): no chart drawn")
        return
    data = path.with_suffix(".dat")
    scenarios = list(ratios)
    others = list(next(iter(ratios.values())))
    with data.open("w") as out:
        out.write("tool " + " ".join(f'"{s}"' for s in scenarios) + "\n")
        for other in others:
            out.write(f'"{other}" ' + " ".join(f"{ratios[s][other]:.3f}" for s in scenarios) + "\n")
    script = f"""
set terminal pngcairo size 900,500 font ",10" noenhanced
set output "{path}"
set title "cp866to1251 wall time / other tool's wall time (median of rounds; below 1 is faster)\\n{machine}"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set logscale y 2
set yrange [0.03:4]
set ylabel "time ratio (log scale)"
set grid ytics
set key top left
plot for [column=2:{len(scenarios) + 1}] "{data}" using column:xtic(1) title columnheader
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    data.unlink()
    # Relative to the repository, so that a saved result names no one's scratch folder.
    shown = Path(path).resolve()
    repository = HERE.parent
    print(f"\nchart: {shown.relative_to(repository) if shown.is_relative_to(repository) else shown}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=str(HERE.parent / "build" / "cp866to1251"))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--size-mib", type=int, default=1024)
    # On tmpfs the output stays in memory, so the file->file times compare the programs rather
    # than the disk's writeback, which on a disk-backed folder swamps them.
    default_work = "/dev/shm/cp866to1251-bench" if Path("/dev/shm").is_dir() else "/tmp/cp866to1251-bench"
    parser.add_argument("--work", default=default_work)
    parser.add_argument("--chart", default=str(HERE / "compare.png"))
    options = parser.parse_args()

    program = str(Path(options.program).resolve())
    work = Path(options.work)
    work.mkdir(parents=True, exist_ok=True)
    input_path = work / "input.866"
    output_path = work / "output.1251"
    make_input(input_path, options.size_mib << 20)
    one_byte = work / "one.866"
    one_byte.write_bytes(b"\x8f")

    commands = tools(program)
    scenarios = ["file->file", "file->/dev/null", "file->pipe"]
    times = {(s, t): [] for s in scenarios for t in commands}
    start_ups = {"cp866to1251": [], "cat": []}
    for name in commands:  # warm the page cache and the binaries
        run_scenario("file->/dev/null", *commands[name](str(input_path)), input_path, output_path)
    names = list(commands)
    for round_number in range(options.rounds):
        turn = names[round_number % len(names):] + names[: round_number % len(names)]
        for scenario in scenarios:
            for name in turn:
                arguments, reads_stdin = commands[name](str(input_path))
                times[scenario, name].append(run_scenario(scenario, arguments, reads_stdin, input_path, output_path))
        start_ups["cp866to1251"].append(start_up(program, one_byte, 500))
        start_ups["cat"].append(start_up("cat", one_byte, 500))
        print(f"round {round_number + 1}/{options.rounds} done", file=sys.stderr)
    output_path.unlink(missing_ok=True)

    size_gib = (options.size_mib << 20) / 2**30
    machine = f"{platform.machine()}, {cpu_name()}, {os.cpu_count()} CPUs, Linux {platform.release()}"
    print(f"\n{options.size_mib} MiB of CP866 text, page-cached, in {work}, {options.rounds} interleaved rounds;\n{machine}\n")
    print(f"{'scenario':<16} {'tool':<12} {'median s':>9} {'min-max s':>15} {'GiB/s':>7} {'ours / tool (min-max)':>24}")
    ratios = {}
    for scenario in scenarios:
        ratios[scenario] = {}
        ours = times[scenario, "cp866to1251"]
        for name in commands:
            median, low, high = median_range(times[scenario, name])
            per_round = [a / b for a, b in zip(ours, times[scenario, name])]
            ratio, ratio_low, ratio_high = median_range(per_round)
            if name != "cp866to1251":
                ratios[scenario][name] = ratio
            ratio_text = "" if name == "cp866to1251" else f"{ratio:.2f}x ({ratio_low:.2f}-{ratio_high:.2f})"
            print(f"{scenario:<16} {name:<12} {median:9.3f} {low:7.3f}-{high:<7.3f} {size_gib / median:7.2f} {ratio_text:>24}")
        print()

    ours_start, cat_start = start_ups["cp866to1251"], start_ups["cat"]
    start_ratio = statistics.median(a / b for a, b in zip(ours_start, cat_start))
    rss = peak_rss_kib(program, str(input_path))
    print(f"one-byte file: cp866to1251 {statistics.median(ours_start) * 1e6:.0f} us, "
          f"cat {statistics.median(cat_start) * 1e6:.0f} us per run: {start_ratio:.2f}x")
    print(f"peak RSS of cp866to1251 over the whole input: {rss if rss else 'n/a (no /usr/bin/time)'} KiB")

    goals = [
        ("file->file <= 1.10x dd bs=128K", ratios["file->file"]["dd bs=128K"] <= 1.10),
        ("file->file <= 1.3x cat", ratios["file->file"]["cat"] <= 1.3),
        ("file->/dev/null <= 1.6x cat", ratios["file->/dev/null"]["cat"] <= 1.6),
        ("file->pipe <= 1.0x cat", ratios["file->pipe"]["cat"] <= 1.0),
        (">= 5x faster than tr file->file", ratios["file->file"]["tr"] <= 1 / 5),
        (">= 15x faster than iconv file->file", ratios["file->file"]["iconv"] <= 1 / 15),
        ("peak RSS under 1.5 MiB", rss is not None and rss < 1536),
        ("one-byte file <= 0.8x cat", start_ratio <= 0.8),
    ]
    print("\ngoals:")
    for goal, met in goals:
        print(f"  {'met   ' if met else 'MISSED'} {goal}")
    draw_chart(ratios, Path(options.chart), machine)


def cpu_name():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith(("model name", "Model")):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


if __name__ == "__main__":
    main()
