#!/usr/bin/env python3
"""The kernel tests and whole conversions on x86-64 CPUs this machine is not, under qemu-user.

Each model must get the fastest kernel it supports, and exact bytes, never an illegal
instruction. qemu-user shows the host's /proc/cpuinfo, so the kernel each model calls for comes
from the table here.
"""
import os
import random
import subprocess
import tempfile
import unittest
from pathlib import Path

from cli_test import ALL_BYTES, convert

PROGRAM = os.environ["CP866TO1251"]
KERNEL_TEST = os.environ["CP866TO1251_KERNEL_TEST"]
SAMPLE = Path(os.environ["CP866TO1251_SAMPLE"])
TIMEOUT = 120

# The Haswell and Sandy Bridge models list features that qemu's emulation lacks, and qemu says
# so on every run unless they are taken off.
HASWELL = "Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-invpcid,-rtm"
MODELS = [  # model, the kernel it calls for
    ("core2duo", "scalar"),  # no SSE4.1
    ("Nehalem", "sse4.1"),  # SSE4.1, no AVX
    ("Westmere,+xsave", "sse4.1"),  # the register saving, but no AVX
    ("SandyBridge,-x2apic,-tsc-deadline", "sse4.1"),  # AVX, but not AVX2
    (HASWELL, "avx2"),
    (HASWELL + ",-xsave", "sse4.1"),  # AVX2, but the system does not save its registers
]


def on(model, command, **options):
    return subprocess.run(["qemu-x86_64", "-cpu", model, *command], capture_output=True, timeout=TIMEOUT,
                          **options)


class CpuModels(unittest.TestCase):
    def test_each_model_gets_its_kernel_and_exact_bytes(self):
        data = ALL_BYTES + random.Random(866).randbytes(1 << 20) + ALL_BYTES[::-1]
        with tempfile.TemporaryDirectory() as folder:
            source = Path(folder) / "in.866"
            target = Path(folder) / "out.1251"
            source.write_bytes(data)
            for model, kernel in MODELS:
                with self.subTest(model):
                    result = on(model, [KERNEL_TEST],
                                env={**os.environ, "CP866TO1251_EXPECTED_KERNEL": kernel})
                    self.assertEqual(result.returncode, 0, result.stdout.decode()[-3000:])
                    self.assertEqual(result.stderr, b"")

                    result = on(model, [PROGRAM, str(source), str(target)])
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertTrue(target.read_bytes() == convert(data), "wrong bytes by name")
                    result = on(model, [PROGRAM], input=SAMPLE.read_bytes())
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertEqual(result.stdout, convert(SAMPLE.read_bytes()))


if __name__ == "__main__":
    unittest.main()
