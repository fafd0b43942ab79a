#!/usr/bin/env python3
"""Seeds plausible faults into a scratch copy of the project, one at a time, and reports each
one that the tests do not catch.

Each fault replaces one piece of text, which must occur exactly once in its file, so that the
list cannot drift away from the code unnoticed. A fault is caught when its build fails on a
deliberate compile-time check (static_assert) or when the suite, without its long cases,
fails. A fault that fails to compile for any other reason is broken, and so is the list.
Faults that no test can tell from the right code are marked, with the reason, and only their
text is checked.

A fault's verdict is kept in tests/mutation_results.json under the digest of all it depends on:
its own text, this checker's code, and the content of every file its preset's build and tests
may read. A fault whose digest is there was caught by exactly the code and tests there are now,
and is not run again; the file is written anew after each run, for the commit that changes what
the faults run against. --fresh runs every fault.

Usage: tests/mutation_check.py [--only SUBSTRING] [--preset PRESET]... [--jobs N] [--fresh]
Needs the tools of the test, windows, aarch64 and page presets. Exits 1 if any fault is uncaught or
broken, or if the suite fails without a fault.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent


@dataclass
class Fault:
    what: str
    path: str
    find: str
    replace: str
    preset: str = "default"  # the configure preset that builds and tests the file
    not_caught: str = ""  # why no test can tell it from the right code
    long_test: str = ""  # the one test to run, for a fault only a long test can catch
    # The one test to run, known to catch it, where running the others too would only add time
    # (a browser's tests, Wine's).
    test: str = ""
    # Of that test's scenarios in a browser, those to run (a regular expression of their names).
    scenario: str = ""


SPEED_ONLY = "speed only, left to the bench: "
# The warning rule's weights whose worth is a few snippets in a cell of bench/text_kind_bench.mjs,
# which measures them, as no test with a threshold may.
MEASURED_ONLY = "measured by bench/text_kind_bench.mjs, not by a test: "
EQUIVALENT = "equivalent: "

FAULTS = [
    # The table.
    Fault("letters А-п shifted by one", "translation/translation.hpp",
          "table[byte] = static_cast<unsigned char>(byte + 0x40);",
          "table[byte] = static_cast<unsigned char>(byte + 0x3F);"),
    Fault("р-я one short", "translation/translation.hpp",
          "byte <= 0xEF; ++byte)", "byte <= 0xEE; ++byte)"),
    Fault("Ё as Е", "translation/translation.hpp", "table[0xF0] = 0xA8;", "table[0xF0] = 0xC5;"),
    Fault("ё left as it was", "translation/translation.hpp", "    table[0xF1] = 0xB8; // ё\n", ""),
    Fault("double horizontal line as a hyphen", "translation/translation.hpp",
          "set_each(table, {0xC4, 0xCD}, '_');", "set_each(table, {0xC4, 0xCD}, '-');"),
    Fault("a junction in the wrong group", "translation/translation.hpp",
          "{0xB4, 0xB5, 0xB6, 0xB9, 0xC3, 0xC6, 0xC7, 0xCC}, '|'",
          "{0xB4, 0xB5, 0xB6, 0xB9, 0xC3, 0xC6, 0xC7}, '|'"),
    Fault("ranges end one early", "translation/translation.hpp",
          "for (std::size_t byte = first; byte <= last; ++byte)",
          "for (std::size_t byte = first; byte < last; ++byte)"),
    Fault("Є kept as a letter", "translation/translation.hpp",
          "set_range(table, 0xF2, 0xFF, ' ');", "set_range(table, 0xF3, 0xFF, ' ');"),
    Fault("identity only for ASCII", "translation/translation.hpp",
          "for (std::size_t byte = 0; byte < 256; ++byte)", "for (std::size_t byte = 0; byte < 128; ++byte)",
          not_caught=EQUIVALENT + "every byte from 0x80 up is set by one of the groups after it"),
    Fault("the lookup through a signed byte", "translation/translation.hpp",
          "return translation_table[byte];", "return translation_table[static_cast<signed char>(byte) & 0xFF];",
          not_caught=EQUIVALENT + "masking with 0xFF gives back the unsigned byte"),

    # The tables the x86 kernels derive from it.
    Fault("symbol rows flagged with a bit that is not the top one", "translation/shuffle_kernel.hpp",
          "static_cast<unsigned char>(output(row, 0) ^ (row << 4)) : 0x80;",
          "static_cast<unsigned char>(output(row, 0) ^ (row << 4)) : 0x40;"),
    Fault("one symbol per row only", "translation/shuffle_kernel.hpp",
          "value != found[1] && count < 2)", "value != found[1] && count < 1)"),
    Fault("room for fewer symbol rows", "translation/shuffle_kernel.hpp",
          "return symbol_rows <= 4;", "return symbol_rows <= 3;"),
    Fault("letter rows told by the first column alone", "translation/shuffle_kernel.hpp",
          "if ((output(row, column) ^ column) != (output(row, 0) ^ 0))",
          "if (column == 0 && (output(row, column) ^ column) != (output(row, 0) ^ 0))"),

    # The x86 kernels.
    Fault("blanks left as zeros", "translation/shuffle_kernel.hpp",
          "const auto blank = O::splat(' ');", "const auto blank = O::splat(0);"),
    Fault("letters stored untranslated on the fast path", "translation/shuffle_kernel.hpp",
          "O::store(output_bytes + done + k * O::width, O::bit_xor(input[k], delta[k]));",
          "O::store(output_bytes + done + k * O::width, input[k]);"),
    Fault("a row's two symbols combined so that neither shows", "translation/shuffle_kernel.hpp",
          "O::bit_or(O::lookup(first_symbol, first_bit), O::lookup(second_symbol, second_bit))",
          "O::bit_and(O::lookup(first_symbol, first_bit), O::lookup(second_symbol, second_bit))"),
    Fault("the tail after the last vector left alone", "translation/shuffle_kernel.hpp",
          "    translate_block_scalar(input_bytes + done, output_bytes + done, count - done);\n", ""),
    Fault("the last whole vector left to the scalar tail", "translation/shuffle_kernel.hpp",
          "for (; count - done >= O::width; done += O::width)", "for (; count - done > O::width; done += O::width)",
          not_caught=SPEED_ONLY + "the scalar tail translates the same bytes"),
    Fault("one vector per step", "translation/shuffle_kernel.hpp",
          "constexpr std::size_t vectors_per_step = 2;", "constexpr std::size_t vectors_per_step = 1;",
          not_caught=SPEED_ONLY + "only how often the kernel branches changes"),
    Fault("rows taken from the wrong nibble", "translation/kernel_avx2.cpp",
          "return _mm256_srli_epi16(value, 4);", "return _mm256_srli_epi16(value, 3);"),
    Fault("the table in the lower lane only", "translation/kernel_avx2.cpp",
          "return _mm256_broadcastsi128_si256(", "return _mm256_zextsi128_si256("),
    Fault("select the wrong way round", "translation/kernel_sse41.cpp",
          "return _mm_blendv_epi8(if_clear, if_set, mask);", "return _mm_blendv_epi8(if_set, if_clear, mask);"),
    Fault("the NEON upper quarter from the wrong offset", "translation/kernel_neon.cpp",
          "const uint8x16_t offset_c = vdupq_n_u8(0xC0);", "const uint8x16_t offset_c = vdupq_n_u8(0xB0);",
          preset="aarch64"),
    Fault("the NEON tail left alone", "translation/kernel_neon.cpp",
          "    translate_block_scalar(input_bytes + done, output_bytes + done, count - done);\n", "",
          preset="aarch64"),

    # The scalar kernel and the choice of kernel.
    Fault("the scalar kernel stops one short", "translation/translate_block.cpp",
          "for (std::size_t i = 0; i < count; ++i)", "for (std::size_t i = 0; i + 1 < count; ++i)"),
    Fault("SSE4.1 tried before AVX2", "translation/translate_block.cpp",
          '    {{"avx2", translate_block_avx2}, cpu_has_avx2},\n    {{"sse4.1", translate_block_sse41}, cpu_has_sse41},\n',
          '    {{"sse4.1", translate_block_sse41}, cpu_has_sse41},\n    {{"avx2", translate_block_avx2}, cpu_has_avx2},\n'),
    Fault("the scalar kernel chosen", "translation/translate_block.cpp",
          "const kernel_function fastest = supported_kernels().front().translate;",
          "const kernel_function fastest = supported_kernels().back().translate;"),
    Fault("room for fewer kernels than the build has", "translation/kernels.hpp",
          "static constexpr std::size_t capacity = 4;", "static constexpr std::size_t capacity = 2;"),
    Fault("the kernel chosen by a static initialiser", "translation/translate_block.cpp",
          "constinit std::atomic<kernel_function> chosen{choose_kernel_then_translate};",
          "std::atomic<kernel_function> chosen{supported_kernels().front().translate ? choose_kernel_then_translate : nullptr};"),
    Fault("the kernel chosen anew by every call", "translation/translate_block.cpp",
          "    chosen.store(fastest, std::memory_order_relaxed);\n", "",
          not_caught=SPEED_ONLY + "every call asks the CPU again and gets the same kernel"),
    Fault("a kernel without its CPU check", "translation/translate_block.cpp",
          "        if (each.runs_here())\n", ""),
    Fault("AVX2 used without the OS saving its registers", "translation/translate_block.cpp",
          "if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))\n        return false;\n"
          "    unsigned xcr0_low, xcr0_high;\n    __asm__(\"xgetbv\" : \"=a\"(xcr0_low), \"=d\"(xcr0_high) : \"c\"(0));\n"
          "    constexpr unsigned sse_and_avx_state = 0x6;\n"
          "    if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state)\n        return false;\n",
          "if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_AVX))\n        return false;\n"),
    Fault("the saved register state asked for but not looked at", "translation/translate_block.cpp",
          "if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state)\n        return false;\n", "",
          not_caught=EQUIVALENT + "no CPU model of qemu-user, nor any system that runs the tests, sets "
                                  "OSXSAVE without saving the AVX state"),
    Fault("SSE4.1 taken for granted on x86-64", "translation/translate_block.cpp",
          "return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSE4_1);",
          "return __get_cpuid(1, &eax, &ebx, &ecx, &edx) || true;"),
    Fault("AVX2 told by the AVX bit alone", "translation/translate_block.cpp",
          "&& (ebx & bit_AVX2);", "&& true;"),

    # The copy.
    Fault("a read cut short by a signal taken as a failure", "conversion/copy_loop.hpp",
          "            if (errno == EINTR)\n                continue;\n            return copy_outcome::read_failed;",
          "            return copy_outcome::read_failed;"),
    Fault("a write cut short by a signal taken as a failure", "conversion/copy_loop.hpp",
          "                if (errno == EINTR)\n                    continue;\n                return copy_outcome::write_failed;",
          "                return copy_outcome::write_failed;"),
    Fault("a short write not finished", "conversion/copy_loop.hpp",
          "done += static_cast<std::size_t>(written);", "done = static_cast<std::size_t>(count);"),
    Fault("the rest of a short write sent from the start", "conversion/copy_loop.hpp",
          "write_some(block + done,", "write_some(block,"),
    Fault("a failed read taken as the end", "conversion/copy_loop.hpp", "if (count == 0)", "if (count <= 0)"),
    Fault("nothing translated", "conversion/copy_loop.hpp",
          "        cp866to1251::translate_block(block, static_cast<std::size_t>(count));\n", ""),

    # The run.
    Fault("failure status 2", "conversion/run_conversion.cpp",
          "constexpr int exit_failure = 1;", "constexpr int exit_failure = 2;"),
    Fault("smaller blocks for files", "conversion/run_conversion.cpp",
          "constexpr std::size_t file_block_size = 128 * 1024;", "constexpr std::size_t file_block_size = 64 * 1024;"),
    Fault("file blocks into a pipe", "conversion/run_conversion.cpp",
          "output_status.kind == platform::file_status::pipe ? pipe_block_size : file_block_size",
          "file_block_size",
          not_caught=SPEED_ONLY + "a writer into a pipe only waits longer for its reader"),
    Fault("an empty input name taken as a file", "conversion/run_conversion.cpp",
          "input_name && input_name[0] != 0", "input_name"),
    Fault("an empty output name taken as a file", "conversion/run_conversion.cpp",
          "output_name && output_name[0] != 0", "output_name"),
    Fault("the status of the input left unchecked", "conversion/run_conversion.cpp",
          "    if (!platform::status_of(input.handle, input_status))\n        return fail(input.name);\n", ""),
    Fault("a folder as input not refused", "conversion/run_conversion.cpp",
          '    if (input_status.kind == platform::file_status::directory)\n        return fail(input.name, "Is a directory");\n',
          ""),
    Fault("no read-ahead advice", "conversion/run_conversion.cpp",
          "        platform::advise_sequential(input.handle);\n", "        ;\n",
          not_caught=SPEED_ONLY + "the advice only changes how far the system reads ahead"),
    Fault("the status of the output left unchecked", "conversion/run_conversion.cpp",
          "    if (!platform::status_of(output.handle, output_status))\n        return fail(output.name);\n", ""),
    Fault("the same file not refused", "conversion/run_conversion.cpp",
          '    if (same_regular_file(input_status, output_status))\n        return fail(output.name, "input and output are the same file");\n',
          ""),
    Fault("standard output emptied like a named output", "conversion/run_conversion.cpp",
          "if (output_is_named && output_status.kind", "if (output_status.kind"),
    Fault("the output emptied by the input's size", "conversion/run_conversion.cpp",
          "output_status.kind == platform::file_status::regular && output_status.size > 0 &&",
          "output_status.kind == platform::file_status::regular && input_status.size > 0 &&"),
    Fault("the output emptied only when the input is a regular file", "conversion/run_conversion.cpp",
          "output_is_named && output_status.kind == platform::file_status::regular",
          "output_is_named && input_status.kind == platform::file_status::regular"),
    Fault("standard output's close left unchecked", "conversion/run_conversion.cpp",
          "    if (!platform::close_file(output.handle))\n", "    if (!platform::close_file(output.handle) && output_is_named)\n"),
    Fault("an output not emptied", "conversion/run_conversion.cpp",
          "output_status.size > 0 &&\n        !platform::truncate_to_empty(output.handle))",
          "output_status.size > 0 && false &&\n        !platform::truncate_to_empty(output.handle))"),
    Fault("an empty output emptied again", "conversion/run_conversion.cpp",
          "output_status.size > 0 &&\n", "\n",
          not_caught=SPEED_ONLY + "emptying an empty file changes no byte, but makes ext4 flush it on close"),
    Fault("a failed emptying ignored", "conversion/run_conversion.cpp",
          "        !platform::truncate_to_empty(output.handle))\n        return fail(output.name);",
          "        !platform::truncate_to_empty(output.handle) && false)\n        return fail(output.name);"),
    Fault("a read failure reported under the output's name", "conversion/run_conversion.cpp",
          "    if (outcome == copy_outcome::read_failed)\n        return fail(input.name);",
          "    if (outcome == copy_outcome::read_failed)\n        return fail(output.name);"),
    Fault("a write failure reported as success", "conversion/run_conversion.cpp",
          "    if (outcome == copy_outcome::write_failed)\n        return fail(output.name);",
          "    if (outcome == copy_outcome::write_failed)\n        return 0;"),
    Fault("the result of the final close ignored", "conversion/run_conversion.cpp",
          "    if (!platform::close_file(output.handle))\n        return fail(output.name);\n",
          "    platform::close_file(output.handle);\n"),
    Fault("the same-file rule comparing inode numbers only", "conversion/file_identity.hpp",
          "first.device == second.device && ", ""),
    Fault("devices refused as the same file", "conversion/file_identity.hpp",
          "second.kind == platform::file_status::regular &&", "true &&"),
    Fault("a third argument accepted", "conversion/run_conversion.cpp",
          "if (arguments.size() > 2)", "if (arguments.size() > 3)"),
    Fault("the refusal naming the input instead of the extra argument", "conversion/run_conversion.cpp",
          "return fail(arguments[2], too_many_arguments);", "return fail(arguments[0], too_many_arguments);"),
    Fault("the refusal of three arguments with status 0", "conversion/run_conversion.cpp",
          "return fail(arguments[2], too_many_arguments);", "return (fail(arguments[2], too_many_arguments), 0);"),
    Fault("the hint for an output named like an option", "conversion/run_conversion.cpp",
          "        if (!platform::open_for_writing(output_name, output.handle))\n            return fail(output_name);",
          "        if (!platform::open_for_writing(output_name, output.handle)) {\n"
          "            platform::report_last_error(output_name, looks_like_an_option(output_name) ? there_are_no_options : \"\");\n"
          "            return exit_failure;\n        }"),
    Fault("no hint for a missing file named like an option", "conversion/run_conversion.cpp",
          "looks_like_an_option(input_name) ? there_are_no_options", "!looks_like_an_option(input_name) ? there_are_no_options"),
    Fault("the hint for every missing input", "conversion/run_conversion.cpp",
          "        if (name[0] == *prefix)\n", "        if (name[0] == *prefix || true)\n"),
    Fault("the first argument dropped when there are none", "conversion/main.cpp",
          "arguments.subspan(argc > 0 ? 1 : 0)", "arguments.subspan(argc > 0 ? 1 : 1)",
          not_caught=EQUIVALENT + "Linux since 5.18 gives a program started with no arguments an empty first "
                                  "one, and the Windows program always has its name"),

    # The POSIX platform.
    Fault("a break ends with status 1", "conversion/platform_posix.cpp",
          "constexpr int exit_keyboard_break = 255;", "constexpr int exit_keyboard_break = 1;"),
    Fault("an ignored break no longer respected", "conversion/platform_posix.cpp",
          "if (action.sa_handler != SIG_IGN) {", "if (true) {"),
    Fault("the file size limit kills the program", "conversion/platform_posix.cpp",
          "    signal(SIGXFSZ, SIG_IGN);\n", ""),
    Fault("named files may take a standard stream's number", "conversion/platform_posix.cpp",
          "if (descriptor >= 0 && descriptor <= STDERR_FILENO) {", "if (false) {"),
    Fault("a named file may take standard error's number", "conversion/platform_posix.cpp",
          "if (descriptor >= 0 && descriptor <= STDERR_FILENO) {", "if (descriptor >= 0 && descriptor < STDERR_FILENO) {"),
    Fault("the file size limit kills the program when the break is ignored", "conversion/platform_posix.cpp",
          "        sigaction(SIGINT, &action, nullptr);\n    }\n    signal(SIGXFSZ, SIG_IGN);\n",
          "        sigaction(SIGINT, &action, nullptr);\n        signal(SIGXFSZ, SIG_IGN);\n    }\n"),
    Fault("a blocked break unblocked", "conversion/platform_posix.cpp",
          "        sigaction(SIGINT, &action, nullptr);\n",
          "        sigaction(SIGINT, &action, nullptr);\n        sigset_t breaks;\n        sigemptyset(&breaks);\n"
          "        sigaddset(&breaks, SIGINT);\n        sigprocmask(SIG_UNBLOCK, &breaks, nullptr);\n"),
    Fault("a new output opened for reading too", "conversion/platform_posix.cpp",
          "return open_named(name, O_WRONLY | O_CREAT, opened);", "return open_named(name, O_RDWR | O_CREAT, opened);"),
    Fault("descriptors left open for other programs", "conversion/platform_posix.cpp",
          "open(name, flags | O_CLOEXEC, 0666)", "open(name, flags, 0666)",
          not_caught=EQUIVALENT + "the program starts no other program that could inherit them"),
    Fault("a new output created with 0644", "conversion/platform_posix.cpp",
          "open(name, flags | O_CLOEXEC, 0666)", "open(name, flags | O_CLOEXEC, 0644)"),
    Fault("the input opened read-write", "conversion/platform_posix.cpp",
          "return open_named(name, O_RDONLY, opened);", "return open_named(name, O_RDWR, opened);"),
    Fault("the output emptied when opened", "conversion/platform_posix.cpp",
          "return open_named(name, O_WRONLY | O_CREAT, opened);",
          "return open_named(name, O_WRONLY | O_CREAT | O_TRUNC, opened);"),
    Fault("a failed status taken as a success", "conversion/platform_posix.cpp",
          "if (fstat(descriptor(handle), &facts) != 0)\n        return false;", "fstat(descriptor(handle), &facts);"),
    Fault("pipes taken for devices", "conversion/platform_posix.cpp",
          ": S_ISFIFO(facts.st_mode) ? file_status::pipe", ": S_ISFIFO(facts.st_mode) ? file_status::other"),
    Fault("the device left out of a status", "conversion/platform_posix.cpp",
          "status.device = static_cast<std::uint64_t>(facts.st_dev);", "status.device = 0;"),
    Fault("the size left out of a status", "conversion/platform_posix.cpp",
          "status.size = static_cast<std::uint64_t>(facts.st_size);", "status.size = 0;"),
    Fault("a message without its newline", "conversion/platform_posix.cpp",
          'piece(addition),\n                             piece("\\n")};', 'piece(addition),\n                             piece("")};'),
    Fault("a message without the program's name", "conversion/platform_posix.cpp",
          'piece("cp866to1251: ")', 'piece("")'),
    Fault("the reason of another error", "conversion/platform_posix.cpp",
          "report_with(name, std::strerror(errno), addition);", "report_with(name, std::strerror(EIO), addition);"),
    Fault("the addition to a message left out", "conversion/platform_posix.cpp",
          "piece(reason), piece(addition),", "piece(reason), piece(addition + std::strlen(addition)),"),
    Fault("standard output under another name", "conversion/platform_posix.cpp",
          'standard_output_name = "standard output";', 'standard_output_name = "stdout";'),

    # The Windows platform.
    Fault("Windows: a broken pipe on read not taken as the end", "conversion/platform_windows.cpp",
          "if (GetLastError() == ERROR_BROKEN_PIPE)\n        return 0;", "", preset="windows", test="cli.windows"),
    Fault("Windows: only - begins an option", "conversion/platform_windows.cpp",
          'option_prefixes = L"-/";', 'option_prefixes = L"-";', preset="windows", test="cli.windows"),
    Fault("Windows: a marked folder not opened as one", "conversion/platform_windows.cpp",
          "!(attributes & FILE_ATTRIBUTE_DIRECTORY)", "attributes != FILE_ATTRIBUTE_DIRECTORY", preset="windows", test="cli.windows"),
    Fault("Windows: the input opened for writing too", "conversion/platform_windows.cpp",
          "HANDLE handle = CreateFileW(name, GENERIC_READ,", "HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,",
          preset="windows", test="cli.windows"),
    Fault("Windows: messages into a file or pipe in the ANSI code page", "conversion/platform_windows.cpp",
          "WideCharToMultiByte(CP_UTF8,", "WideCharToMultiByte(CP_ACP,", preset="windows", test="recipes.windows"),
    Fault("Windows: messages always written as to a console", "conversion/platform_windows.cpp",
          "if (GetConsoleMode(error, &mode)) {", "if (GetConsoleMode(error, &mode) || true) {", preset="windows", test="recipes.windows"),
    Fault("Windows: messages never written as to a console", "conversion/platform_windows.cpp",
          "if (GetConsoleMode(error, &mode)) {", "if (false && GetConsoleMode(error, &mode)) {", preset="windows", test="cli.windows"),
    Fault("Windows: the system's message not trimmed", "conversion/platform_windows.cpp",
          "while (length > 0 && (reason[length - 1]", "while (false && (reason[length - 1]", preset="windows", test="cli.windows"),
    Fault("Windows: a folder as input not opened as one", "conversion/platform_windows.cpp",
          "        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))",
          "        if (attributes == INVALID_FILE_ATTRIBUTES || true)", preset="windows", test="cli.windows"),
    Fault("Windows: Ctrl-C ends with status 1", "conversion/platform_windows.cpp",
          "constexpr UINT exit_keyboard_break = 255;", "constexpr UINT exit_keyboard_break = 1;", preset="windows", test="cli.windows"),
    Fault("Windows: the input locks writers out", "conversion/platform_windows.cpp",
          "HANDLE handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,\n"
          "                                OPEN_EXISTING,",
          "HANDLE handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr,\n"
          "                                OPEN_EXISTING,", preset="windows", test="cli.windows"),
    Fault("Windows: the output emptied when opened", "conversion/platform_windows.cpp",
          "FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,",
          "FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,", preset="windows", test="cli.windows"),
    Fault("Windows: an output not emptied", "conversion/platform_windows.cpp",
          "return SetFilePointerEx(native(handle), start, nullptr, FILE_BEGIN) && SetEndOfFile(native(handle));",
          "return SetFilePointerEx(native(handle), start, nullptr, FILE_BEGIN);", preset="windows", test="cli.windows"),
    Fault("Windows: the file index left out of a status", "conversion/platform_windows.cpp",
          "status.index = (std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow;",
          "status.index = 0;", preset="windows", test="recipes.windows"),

    # The page.
    Fault("the SIMD128 upper half from the wrong offset", "translation/kernel_simd128.cpp",
          "wasm_i8x16_splat(static_cast<signed char>(0x80 + 16 * row))",
          "wasm_i8x16_splat(static_cast<signed char>(0x81 + 16 * row))", preset="page", test="page.modules_match_the_charts"),
    Fault("the SIMD128 kernel lets ASCII through as zeros", "translation/kernel_simd128.cpp",
          "wasm_v128_and(input, wasm_u8x16_lt(input, ascii_end))", "wasm_v128_and(input, wasm_u8x16_gt(input, ascii_end))",
          preset="page", test="page.modules_match_the_charts"),
    Fault("the page's range cut short by a byte", "page/conversion/translation_module.cpp",
          "count < block_size - offset ? count : block_size - offset", "count < block_size - offset ? count - 1 : block_size - offset",
          preset="page", test="page.modules_match_the_charts"),
    Fault("a cancel not heard", "page/list/conversion_list.js", "const signal = AbortSignal.any([this.clearing.signal, row.signal]);",
          "const signal = AbortSignal.any([this.clearing.signal]);", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the last slice's bytes past a block left untranslated", "page/conversion/convert_file.js",
          "const count = Math.min(translation.blockSize, slice.length - start);",
          "const count = Math.min(translation.blockSize, slice.length - start - 1);", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the progress bar not moved", "page/conversion/convert_file.js", "    onProgress(offset + slice.length);\n", "", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("an unreadable file shown as converted", "page/conversion/convert_file.js",
          "      await stop();\n      if (error instanceof ConversionError) throw error;\n      throw new ConversionError('read', await whyUnreadable(file, error));",
          "      slice = new Uint8Array(0);", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the summary announced while chosen files are still to come into the list", "page/list/conversion_list.js",
          "if (this.finished === this.rows.length && this.unlisted === 0)", "if (this.finished === this.rows.length)",
          preset="page", test="page.files_in_chromium", scenario="150 files"),
    Fault("a zip made before the files chosen before the click are all in the list", "page/list/conversion_list.js",
          "      await listing;\n", "",
          preset="page", test="page.files_in_chromium", scenario="150 files"),
    Fault("files chosen before a Clear still put in the list after it", "page/list/conversion_list.js",
          "        if (this.cleared) return;\n", "",
          preset="page", test="page.list"),
    Fault("a failed read told as a failure to keep the result", "page/words/failures.js",
          "  if (step === 'read') return", "  if (step === 'reading') return", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("Clear not heard by the file converting", "page/list/conversion_list.js",
          "const signal = AbortSignal.any([this.clearing.signal, row.signal]);", "const signal = AbortSignal.any([row.signal]);",
          preset="page", test="page.list"),
    Fault("a cleared list's rows still drawn and announced", "page/list/conversion_list.js", "    this.view = unseen;\n", "",
          preset="page", test="page.list"),
    Fault("a list held back for good by a failure of the list before it", "page/list/conversion_list.js",
          "    this.queue = after.catch(() => {});", "    this.queue = after;", preset="page", test="page.list"),
    Fault("files converted side by side", "page/list/conversion_list.js",
          "this.queue = this.queue.then(() => this.convert(", "this.queue = Promise.resolve().then(() => this.convert(",
          preset="page", test="page.list"),
    Fault("the files converting go on unseen after Clear", "page/list/conversion_list.js",
          "const signal = AbortSignal.any([this.clearing.signal, row.signal]);", "const signal = AbortSignal.any([row.signal]);",
          preset="page", test="page.files_in_chromium", scenario="Clear while files convert"),
    Fault("the zip offered before a file was added offered again after it", "page/view/download_all.js",
          "if (this.zip?.list === list && this.zip.count === list.results.length) return;", "if (this.zip?.list === list) return;",
          preset="page", test="page.files_in_chromium", scenario="Clear while files convert"),
    Fault("Clear not said", "page/main.js", "  if (unfinished) view.announce((words) => words.cancelled);\n", "",
          preset="page", test="page.files_in_chromium", scenario="Clear while files convert"),
    Fault("a summary count leads to the last of its rows", "page/view/list_view.js",
          "this.list.rows.find((row) => row.countedAs(kind))", "this.list.rows.findLast((row) => row.countedAs(kind))",
          preset="page", test="page.files_in_chromium", scenario="Clear while files convert"),
    Fault("the summary's counts joined by a semicolon of the page's own", "page/view/list_view.js",
          "if (typeof piece === 'string') return document.createTextNode(piece);",
          "if (typeof piece === 'string') return document.createTextNode('; ');", preset="page",
          test="page.words_in_chromium"),
    Fault("the language switch labelled by the page, not in its language", "page/main.js",
          "    button.setAttribute('aria-label', its.languageLabel);", "    button.setAttribute('aria-label', 'Switch');",
          preset="page", test="page.words_in_chromium"),
    Fault("a zip that fails in the chosen folder told to be downloaded one by one", "page/stores/store_folder.js",
          "    return full ? (words) => words.zipFullInFolder : (words) => words.zipFailedInFolder;",
          "    return full ? (words) => words.zipFull : (words) => words.zipFailed;",
          preset="page", test="page.folders_in_chromium", scenario="twice over a Clear"),
    Fault("a result that could not be opened for writing left empty in the chosen folder", "page/stores/kept_results.js",
          "      await folder.removeEntry(name).catch(() => {});\n      throw error;", "      throw error;",
          preset="page", test="page.folders_in_chromium", scenario="twice over a Clear"),
    Fault("the room already used not taken from the quota", "page/stores/store_private.js", "    return quota - usage;", "    return quota;",
          preset="page", test="page.faults_in_chromium", scenario="results kept before"),
    Fault("a small file shorter by its turn taken as it is read", "page/conversion/convert_file.js",
          "    if (buffer.byteLength !== this.size) throw", "    if (false) throw", preset="page",
          # Chromium refuses to read such a file at all; Firefox reads what is there now.
          test="page.faults_in_firefox", scenario="small file changed"),
    Fault("a file gone since it was chosen told as unreadable", "page/conversion/convert_file.js",
          "    if (probed?.name === 'NotFoundError') return probed;\n", "", preset="page", test="page.faults_in_chromium", scenario="before its turn"),
    Fault("a file met by an error of the page's own left converting, and the files after it waiting", "page/list/conversion_list.js",
          "      this.fail(row, failureText('unexpected', null, row.path));\n", "      throw error;\n", preset="page", test="page.files_in_chromium", scenario="error of the page's own"),
    Fault("a page opened from a folder not told that a web server keeps results on disk", "page/stores/store_memory.js",
          "    if (globalThis.location?.protocol === 'file:') advice.push('webServer');\n", "", preset="page",
          long_test="page.large_in_chromium"),
    Fault("the browser's words shown in a failed row", "page/words/failures.js",
          "  return step === 'keep' && store ? withAdvice(sentence, store.advice(failure === 'full')) : sentence;",
          "  return () => `${failure}: ${error?.message}`;", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a file larger than the room left started all the same", "page/list/conversion_list.js",
          "    if (size > room) {", "    if (false) {", preset="page", test="page.faults_in_chromium", scenario="no room"),
    Fault("a private window not named where the room ran out", "page/stores/store_private.js",
          "    if (outOfRoom) advice.push('normalWindow');", "    if (!outOfRoom) advice.push('normalWindow');", preset="page", test="page.faults_in_chromium", scenario="no room"),
    Fault("a stopped writer told as a result the browser did not keep", "page/words/failures.js",
          "  if (step === 'keep' && error?.name === 'WriterStoppedError') return 'stopped';\n", "", preset="page", test="page.faults_in_chromium", scenario="is ended"),
    Fault("a failure announced without its reason", "page/list/conversion_list.js",
          "words.announceFailed(row.path, text(words))", "words.announceFailed(row.path, words.cancel)", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a result shorter than its file counted as kept", "page/conversion/convert_file.js",
          "    if (kept.size !== size) throw", "    if (false) throw", preset="page", test="page.faults_in_chromium", scenario="lost"),
    Fault("a writer the browser ended never noticed", "page/stores/store_private.js",
          "      navigator.locks?.request(lock, () => writer.stop());\n", "", preset="page", test="page.faults_in_chromium", scenario="is ended"),
    Fault("a stopped writer given the next files", "page/stores/store_private.js",
          "if (this.writer && !this.writer.stopped) return", "if (this.writer) return", preset="page", test="page.faults_in_chromium", scenario="is ended"),
    Fault("the scratch file of a stopped writer left behind", "page/stores/store_private.js",
          "    if (this.writer.stopped) await removeSoon(this.folder, this.name);\n", "", preset="page", test="page.faults_in_chromium", scenario="is ended|uncaught"),
    Fault("the room of an abandoned result in memory never given back", "page/stores/kept_results.js",
          "    this.release();\n", "", preset="page", test="page.rules"),
    Fault("no bound on results in memory", "page/stores/store_memory.js",
          "    return memoryBound - this.inMemory;", "    return Infinity - this.inMemory;", preset="page",
          long_test="page.large_in_chromium"),
    Fault("every slice written kept by the page as well", "page/stores/store_private.js",
          "    return this.writer.ask({ command: 'write', name: this.name, bytes }, [bytes.buffer]);",
          "    (this.held ??= []).push(bytes.slice());\n    return this.writer.ask({ command: 'write', name: this.name, bytes }, [bytes.buffer]);",
          preset="page", long_test="page.large_in_chromium"),
    Fault("a second tab removes the first tab's scratch folder", "page/stores/store_private.js",
          "{ ifAvailable: true }", "{ steal: true }", preset="page", test="page.faults_in_chromium", scenario="second tab"),
    Fault("a cancelled result left in the chosen folder", "page/stores/kept_results.js",
          "    await this.writable.abort().catch(() => {});\n    await this.folder.removeEntry(this.name).catch(() => {});\n",
          "    await this.writable.abort().catch(() => {});\n", preset="page", test="page.faults_in_chromium", scenario="cancelled part-way in the chosen folder"),
    Fault("the zip's dates in UTC where the DOS fields take local time", "page/zipping/zip.js",
          "return (when.getHours() << 11)", "return (when.getUTCHours() << 11)", preset="page",
          test="page.folders_in_chromium", scenario="zip opens"),
    Fault("the zip's members dated when the zip is made", "page/zipping/zip.js",
          "modified: entry.modified ?? now", "modified: now", preset="page", test="page.folders_in_chromium", scenario="zip opens"),
    Fault("the zip without the extended timestamp", "page/zipping/zip.js",
          "const localExtra = joined(zip64Extra(large ? [size, size] : []), timestamp);",
          "const localExtra = zip64Extra(large ? [size, size] : []);", preset="page", test="page.folders_in_chromium", scenario="zip opens"),
    Fault("a date before 1980 not made 1980-01-01", "page/zipping/zip.js",
          "Math.min(Math.max(entry.modified, earliest), latest)", "Math.min(entry.modified, latest)", preset="page",
          test="page.folders_in_chromium", scenario="zip opens"),
    Fault("a folder dated by its oldest file", "page/zipping/zip.js",
          "if (!(newest.get(folder)?.modified >= entry.modified))", "if (!(newest.get(folder)?.modified <= entry.modified))",
          preset="page", test="page.folders_in_chromium", scenario="zip opens"),
    Fault("folders without entries of their own in the zip", "page/zipping/zip.js",
          "      all.push({ name: folder, file: new Blob([]), crc: 0, modified, dos, unixTime, folder: true });\n", "",
          preset="page", test="page.folders_in_chromium", scenario="zip opens"),
    Fault("a file already in the chosen folder written over", "page/stores/store_folder.js",
          "    return (await this.namesIn(components.join('/'), folder)).has(name.toLowerCase());",
          "    return false;", preset="page", test="page.folders_in_chromium", scenario="inputs' folder"),
    Fault("a name in the chosen folder taken only in its exact case", "page/stores/store_folder.js",
          "      for await (const name of folder.keys()) names.add(name.toLowerCase());",
          "      for await (const name of folder.keys()) names.add(name);", preset="page", test="page.folders_in_chromium", scenario="inputs' folder"),
    Fault("a single download without its folders in its name", "page/list/names.js",
          "  if (folders.length === 0) return file;", "  return file;", preset="page", test="page.rules"),
    Fault("names unique only in their exact case", "page/list/names.js",
          "if (this.taken.has(downloadName.toLowerCase()) ||", "if (this.taken.has(downloadName) ||", preset="page",
          test="page.rules"),
    Fault("the bytes that became blanks not counted", "page/conversion/convert_file.js",
          "      translation.countBlanked(count);\n", "", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the counts of blanks counted after they became blanks", "page/conversion/convert_file.js",
          "      translation.countBlanked(count);\n      translation.translate(0, count);",
          "      translation.translate(0, count);\n      translation.countBlanked(count);", preset="page",
          test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the blanks of one file counted into the next", "page/conversion/translation_module.cpp",
          "        count = 0;", "        count += 0;", preset="page", test="page.modules_match_the_charts"),
    Fault("box drawing beside box drawing as likely as at a column", "page/kinds/text_kind.js",
          "    if (last === box || last === horizontal) return besideBoxCost;\n", "", preset="page", test="page.rules",
          not_caught=MEASURED_ONLY + "Windows-1251 capitals of 16 characters, 97% and 95% right, fall to 95% and 90%"),
    Fault("box drawing between signs as likely as at a column", "page/kinds/text_kind.js",
          "return loose(bytes[index - 1]) || loose(bytes[index + 1]) ? atColumnCost : besideBoxCost;", "return atColumnCost;",
          preset="page", test="page.rules"),
    Fault("a run of one byte weighed at every byte", "page/kinds/text_kind.js",
          "    if (byte === bytes[index - 1]) continue;\n", "", preset="page", test="page.rules"),
    Fault("box drawing beside a horizontal line as unlikely as beside any", "page/kinds/text_kind.js",
          "    if (inRun) return besideHorizontalCost;\n", "", preset="page", test="page.rules"),
    Fault("capitals not read as letters", "page/kinds/text_kind.js",
          "russianLetters.indexOf(character.toLowerCase().replace('ё', 'е'))", "russianLetters.indexOf(character.replace('ё', 'е'))",
          preset="page", test="page.rules"),
    Fault("another code page named on the least lead", "page/kinds/text_kind.js",
          "return highBytes < 3 ? Infinity : 16 + highBytes / 2;", "return highBytes < 3 ? Infinity : 0;", preset="page",
          test="page.rules"),
    Fault("a letter or two taken for a code page", "page/kinds/text_kind.js",
          "return highBytes < 3 ? Infinity : 16 + highBytes / 2;", "return 16 + highBytes / 2;", preset="page",
          test="page.rules"),
    Fault("a word's end costing nothing", "page/kinds/text_kind.js",
          "      if (last >= 1 && last <= 32) total += letterPairCosts[last * 33]; // a word's end\n", "",
          preset="page", test="page.rules",
          not_caught=MEASURED_ONLY + "KOI8-R notes of 16 characters, 95% right, fall to 93%, Windows-1251 capitals rise from 97% to 98%"),
    Fault("a lead byte cut off at the end of the look taken for UTF-8", "page/kinds/text_kind.js",
          "  if (!whole.some((byte) => byte >= 0x80)) return false;", "  if (!bytes.some((byte) => byte >= 0x80)) return false;",
          preset="page", test="page.rules"),
    Fault("a later part's beginning given where its window was met", "page/kinds/text_kind.js",
          "      if (windowKind(slice.subarray(from - offset, from - offset + windowLength)) === kind) return from;\n", "",
          preset="page", test="page.list"),
    Fault("a later part named on one window", "page/kinds/text_kind.js",
          "      } else if (this.candidate?.kind === kind) {", "      } else if (true) {", preset="page", test="page.list"),
    Fault("a later part in another code page never looked for", "page/conversion/convert_file.js",
          "    if (!keepAsItIs) watch.look(slice, offset);\n", "", preset="page", test="page.list"),
    Fault("a ZIP inside an archive converted", "page/kinds/not_dos_text.js",
          "  if (archive === 'zip' && !inArchive) return null;", "  if (archive === 'zip') return null;",
          preset="page", test="page.files_in_chromium", scenario="DOS archive"),
    Fault("a picture not named for what it is", "page/kinds/not_dos_text.js",
          "  return archive ?? formatOf(head) ?? textKind(head);", "  return archive ?? textKind(head);",
          preset="page", test="page.list"),
    Fault("a file kept as it was without its warning", "page/kinds/not_dos_text.js",
          "  if (keptAs) return { warning: (words) => words.notDosText(keptAs), notice: null };\n", "",
          preset="page", test="page.list"),
    Fault("a later part's warning beside a notice of its blanked bytes", "page/kinds/not_dos_text.js",
          "  if (laterPart) return { warning: (words) => words.laterPart(laterPart.kind, words.size(laterPart.from)), notice: null };",
          "  if (laterPart) return { warning: (words) => words.laterPart(laterPart.kind, words.size(laterPart.from)), notice: () => 'x' };",
          preset="page", test="page.list"),
    Fault("what is not DOS text converted all the same", "page/list/conversion_list.js",
          "        read, keepAsItIs: Boolean(keptAs),", "        read, keepAsItIs: false,", preset="page", test="page.list"),
    Fault("a file kept as it was named as converted", "page/list/conversion_list.js",
          "(named) => store.isTaken(named), !keptAs));", "(named) => store.isTaken(named)));", preset="page", test="page.list"),
    Fault("Convert anyway keeps it as it was again", "page/list/conversion_list.js",
          "    const keptAs = row.asDosText ? null : opened.format ?? notDosText(head, inArchive);",
          "    const keptAs = opened.format ?? notDosText(head, inArchive);", preset="page", test="page.list"),
    Fault("the first part of a split archive opened as a whole archive", "page/archives/formats/zip.js",
          "  if (files.length === 1 && knownKindOf(head) === 'split-zip') throw new ArchiveError('moreVolumes', { count: 2, part: 0 });\n",
          "", preset="page", test="page.archives"),
    Fault("a preview of a file kept as it was", "page/list/conversion_list.js",
          "      preview: keptAs ? null : preview,", "      preview,", preset="page", test="page.files_in_chromium",
          scenario="keeps as it was"),
    Fault("Convert anyway counted as one more file finished", "page/list/conversion_list.js",
          "    row.waitAsDosText();\n    this.finished -= 1;\n", "    row.waitAsDosText();\n", preset="page", test="page.list"),
    Fault("a file kept as it was counted as converted", "page/list/file_row.js",
          "    if (this.state === 'done') return this.kept ? 'kept' : 'converted';", "    if (this.state === 'done') return 'converted';",
          preset="page", test="page.list"),
    Fault("Convert anyway's row drawn again at the list's end", "page/view/row_view.js",
          "    replaced?.replaceWith(this.item);\n", "", preset="page", test="page.files_in_chromium",
          scenario="keeps as it was"),
    Fault("the note of a large file left once it is done", "page/list/file_row.js",
          "    this.done = this.size;\n    this.note = null;\n", "    this.done = this.size;\n", preset="page",
          test="page.list"),
    Fault("a file kept as it was given -1251 in its name", "page/list/names.js", "  if (!converted) {", "  if (false) {",
          preset="page", test="page.list"),
    Fault("a PDF not named for what it is", "page/kinds/signatures.js", "  ['pdf', (head) => bytesAt(head, 0, '%PDF-')],\n", "",
          preset="page", test="page.rules"),
    Fault("a note starting MZ taken for a program", "page/kinds/signatures.js",
          "(bytesAt(head, 0, 'MZ') && head.includes(0))", "bytesAt(head, 0, 'MZ')", preset="page", test="page.rules"),
    Fault("Russian words of one letter left at a line's end", "page/words/languages.js", "  if (code !== 'ru') return words;",
          "  return words;", preset="page", test="page.rules"),
    Fault("a count of a blanked sign broken across lines in Russian", "page/words/words_ru.js",
          "`${character ?? noBreakSpace}\\u00a0—\\u00a0${count}`", "`${character ?? noBreakSpace} — ${count}`",
          preset="page", test="page.rules"),
    Fault("the files still to be listed not told", "page/list/conversion_list.js", "return countRows(this.rows, this.unlisted > 0);",
          "return countRows(this.rows, false);", preset="page", test="page.list"),
    Fault("the zip's line silent on the files kept as they were", "page/view/download_all.js",
          "(entries.length < chosen || kept > 0)", "entries.length < chosen", preset="page",
          test="page.files_in_chromium", scenario="DOS archive"),
    Fault("each success announced, not the summary once", "page/list/conversion_list.js",
          "    if (this.finished === this.rows.length && this.unlisted === 0) this.view.settled();",
          "    this.view.announce((words) => `${row.path}: ${row.status(words)}`);",
          preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a file with a notice counted as plainly converted", "page/list/row_counts.js",
          "    if (row.count === 'converted') for (const { kind } of row.marks) counts[kind] += 1;\n", "", preset="page",
          test="page.files_in_chromium", scenario="summary"),
    Fault("Russian counts of files in one form", "page/words/words_ru.js",
          "  if (units === 1 && tens !== 11) return one;", "  if (units === 1) return one;", preset="page", test="page.rules"),
    Fault("the preview decoded before it is asked for", "page/list/file_row.js",
          "    this.preview = preview && preview.length > 0 ? { fileName, bytes: preview } : null;",
          "    this.preview = preview && preview.length > 0 ? { fileName, bytes: preview } : null;\n"
          "    if (this.preview) new TextDecoder('windows-1251').decode(preview), queueMicrotask(() => this.showPreview());",
          preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("Clear leaves the names taken", "page/list/conversion_list.js", "    this.names = new ResultNames();\n",
          "    this.names = ConversionList.names ??= new ResultNames();\n", preset="page",
          test="page.files_in_chromium", scenario="summary"),
    Fault("Clear leaves the results in the scratch folder", "page/stores/store_private.js",
          "    for (const name of found) await this.scratch.removeEntry(name).catch(() => {});\n", "", preset="page",
          test="page.files_in_chromium", scenario="summary"),
    Fault("a UTF-8 letter cut at the end of the look taken for DOS text", "page/kinds/text_kind.js",
          "return length > back ? bytes.length - back : bytes.length;", "return bytes.length;", preset="page",
          test="page.rules"),
    Fault("0xF2 passed over sixteen bytes at a time", "page/conversion/translation_module.cpp",
          "wasm_u8x16_splat(first_blanked - 1)", "wasm_u8x16_splat(first_blanked)", preset="page",
          test="page.modules_match_the_charts"),
    Fault("the bytes past the last step of sixteen not counted", "page/conversion/translation_module.cpp",
          "    for (; index < count; ++index)\n        if (block[index] >= first_blanked)",
          "    for (; index < count && false; ++index)\n        if (block[index] >= first_blanked)", preset="page",
          test="page.modules_match_the_charts"),
    Fault("a result held as bytes written into the zip as its wrapper", "page/zipping/deflating.js",
          "file.bytes instanceof Uint8Array ? file.bytes : await bytesOf(file.stream())", "await bytesOf(file.stream())", preset="page",
          test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the zip made before the files chosen before the click have finished", "page/list/conversion_list.js",
          "      await queue; // it never fails: each file's turn ends in its row\n", "", preset="page", test="page.files_in_chromium", scenario="clicked twice"),
    Fault("a second click on \"Download all\" makes a second zip", "page/view/download_all.js",
          "    if (this.making) return;\n", "", preset="page", test="page.files_in_chromium", scenario="clicked twice"),
    Fault("the files a zip lacks not said", "page/view/download_all.js", "      contents.hidden = false;\n", "", preset="page", test="page.files_in_chromium", scenario="converts the rest"),
    Fault("the zip's checksum taken of none of the bytes", "page/conversion/convert_file.js",
          "crc = crc32Update(crc, slice);", "crc = crc32Update(crc, slice.subarray(0, 0));", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the zip reads each member again for its checksum", "page/zipping/zip.js",
          "const crc = entry.crc ?? await crc32Of(entry.file);", "const crc = await crc32Of(entry.file);", preset="page", test="page.zip_checksum"),
    Fault("the preview decoded as another code page", "page/view/row_details.js",
          "new TextDecoder('windows-1251')", "new TextDecoder('ibm866')", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a finished bar still labelled as converting", "page/view/row_view.js",
          "done: words.progressFinished,", "done: words.progressConverting,", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the results list read out as it changes", "page/index.html",
          '<div id="results" class="results">', '<div id="results" class="results" aria-live="polite">', preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a name ending in .866 not given .1251", "page/list/names.js",
          "  if (extension.toLowerCase() === '.866') return [name.slice(0, dot), `${number}.1251`];\n", "",
          preset="page", test="page.rules"),
    Fault("a name Windows reserves kept", "page/list/names.js",
          "? `_${component}` : component;", "? component : component;", preset="page", test="page.rules"),
    Fault("a long name not shortened enough", "page/list/names.js",
          "cutToBytes(stem, nameLimit - 1 - byteLength(ending))", "cutToBytes(stem, nameLimit + 4 - byteLength(ending))",
          preset="page", test="page.rules"),
    Fault("a letter beyond the first 65,536 counted as three bytes", "page/list/names.js",
          "code < 0x10000 ? 3 : 4;", "code < 0x10000 ? 3 : 3;", preset="page", test="page.rules"),
    Fault("a name one byte too long not cut", "page/list/names.js",
          "if (byteLength(text) <= limit) return text;", "if (byteLength(text) <= limit + 1) return text;", preset="page", test="page.rules"),
    Fault("a double quote kept in a name", "page/list/names.js", '.replace(/[<>:"/', ".replace(/[<>:/", preset="page", test="page.rules"),
    Fault("a result on disk typed by the browser's guess", "page/stores/kept_results.js",
          "return new Blob([file], { type: 'application/octet-stream' });", "return file;", preset="page", test="page.files_in_chromium", scenario="odd names"),
    Fault("UTF-8 text not warned about", "page/kinds/text_kind.js",
          "if (startsWith(start, [0xef, 0xbb, 0xbf]) || isMultiByteUtf8(start)) return 'utf-8';",
          "if (startsWith(start, [0xef, 0xbb, 0xbf])) return 'utf-8';", preset="page", test="page.rules"),
    Fault("text already in Windows-1251 taken for DOS text", "page/kinds/text_kind.js",
          "const codePages = ['ibm866', 'windows-1251', 'koi8-r', 'iso-8859-5']", "const codePages = ['ibm866', 'koi8-r', 'iso-8859-5']",
          preset="page", test="page.rules"),
    Fault("zero bytes not taken for a binary file", "page/kinds/text_kind.js", " || start.includes(0)) return 'binary';",
          ") return 'binary';", preset="page", test="page.rules"),
    Fault("14 of a Russian count taken for 4", "page/words/words_ru.js",
          "!(tens >= 12 && tens <= 14)", "!(tens >= 12 && tens <= 13)", preset="page", test="page.rules"),
    Fault("the browser's languages not asked", "page/words/language.js",
          "if (byCode.has(primary)) return primary;", "if (primary === 'xx') return primary;", preset="page", test="page.files_in_chromium", scenario="Russian"),
    Fault("the chosen language not remembered", "page/words/language.js",
          "      localStorage.setItem(languageKey, code);\n", "", preset="page", test="page.files_in_chromium", scenario="Russian"),
    Fault("sizes in thousands", "page/words/languages.js", "let value = count / 1024;", "let value = count / 1000;",
          preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a slice read only as far as the stream's first piece", "page/bytes/reading.js",
          "while (filled < length) {", "while (filled < into.length) {", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("slices read in a browser without byte streams all from the file's start", "page/bytes/reading.js",
          "      this.left = this.left.subarray(count);\n", "", preset="page", test="page.folders_in_chromium", scenario="byte streams"),
    Fault("a piece read into memory the last read took away", "page/bytes/reading.js",
          "    await use(value);\n    buffer = value.buffer;\n", "    await use(value);\n", preset="page", test="page.zip_checksum"),
    Fault("results written over their own start", "page/stores/scratch_writer.js",
          "result.at += written;", "result.at = written;", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("a result written in one piece, past what Chromium writes quickly", "page/stores/scratch_writer.js",
          "const writePiece = 1 << 20;", "const writePiece = 1 << 30;", preset="page",
          not_caught=SPEED_ONLY + "the same bytes land in the same places"),
    Fault("the .zip's checksum with a table of the eight-byte step mixed up", "page/bytes/checksum.js",
          "t[1536 + ((low >>> 8) & 0xff)]", "t[1280 + ((low >>> 8) & 0xff)]", preset="page", test="page.zip_checksum"),
    Fault("the .zip's checksum without the bytes past the last step of eight", "page/bytes/checksum.js",
          "for (; i < bytes.length; ++i) crc", "for (; i < whole; ++i) crc", preset="page", test="page.zip_checksum"),
    Fault("the .zip's checksums not finished", "page/bytes/checksum.js",
          "return (crc ^ 0xffffffff) >>> 0;", "return crc >>> 0;", preset="page", test="page.zip_checksum"),
    Fault("the .zip's directory at the wrong place", "page/zipping/zip.js",
          "end.setUint32(16, Math.min(directoryOffset, zip32Limit), true);",
          "end.setUint32(16, Math.min(directoryOffset + 1, zip32Limit), true);", preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the .zip's member of 4 GiB without its Zip64 sizes", "page/zipping/zip.js",
          "const large = size >= zip32Limit;", "const large = false;", preset="page",
          long_test="page.zip_large"),
    Fault("the .zip's offset past 4 GiB without its Zip64 field", "page/zipping/zip.js",
          "...(offset >= zip32Limit ? [offset] : [])", "...[]", preset="page", long_test="page.zip_large"),
    Fault("the .zip's directory past 4 GiB without the Zip64 end records", "page/zipping/zip.js",
          " || directoryOffset >= zip32Limit) {", ") {", preset="page", long_test="page.zip_large"),
    Fault("the .zip's count past 65,535 without the Zip64 end records", "page/zipping/zip.js",
          "if (count >= 0xffff || directorySize", "if (directorySize", preset="page", long_test="page.zip_large"),
    Fault("a time past 2106 wrapped round to 1970 in the .zip's 0x5455 field", "page/zipping/zip.js",
          "Math.min(Math.max(seconds, 0), 0xffffffff)", "seconds",
          preset="page", test="page.zip_checksum"),
    Fault("a date past 2107 not held at the DOS fields' last day", "page/zipping/zip.js",
          "const latest = new Date(2107, 11, 31, 23, 59, 58).getTime();", "const latest = Infinity;",
          preset="page", test="page.zip_checksum"),
    Fault("the .zip's folders open to their owner alone", "page/zipping/zip.js", "entry.folder ? ((0o40755 << 16) | 0x10) >>> 0",
          "entry.folder ? ((0o40700 << 16) | 0x10) >>> 0", preset="page", test="page.folders_in_chromium", scenario="in Tokyo"),
    Fault("the .zip's entries made on MS-DOS", "page/zipping/zip.js",
          "central.setUint16(4, (3 << 8) | 45, true);", "central.setUint16(4, 45, true);", preset="page",
          not_caught=EQUIVALENT + "with their names flagged as UTF-8 and their dates in 0x5455, unzip, 7-Zip, "
          "bsdtar and zipfile read the same names, modes and dates"),
    # Archives.
    Fault("a name flagged as UTF-8 read as DOS letters", "page/archives/member_names.js",
          "  if (flags & utf8Flag) return utf8.decode(raw);", "", preset="page", test="page.archives"),
    Fault("the Unicode Path field taken whatever name it was written for", "page/archives/member_names.js",
          "if (view.getUint32(1, true) === crc32OfBytes(raw))", "if (true)",
          preset="page", test="page.archives"),
    Fault("'..' kept in an archive's names", "page/archives/member_names.js",
          "part !== '' && part !== '.' && part !== '..'", "part !== '' && part !== '.'", preset="page", test="page.archives"),
    Fault("a drive kept in an archive's names", "page/archives/member_names.js",
          "  if (/^[A-Za-z]:/.test(parts[0])) parts[0] = parts[0].slice(2);\n", "", preset="page", test="page.archives"),
    Fault("control characters kept in an archive's names", "page/archives/member_names.js",
          ".map((part) => part.replace(/[\\u0000-\\u001f\\u007f]/g, '_'))", ".map((part) => part)",
          preset="page", test="page.archives"),
    Fault("a member's checksum not checked", "page/archives/member_check.js",
          "          if (crc32Finish(sum) !== crc) throw new ArchiveError('checksum');\n          controller.enqueue(value);",
          "          controller.enqueue(value);", preset="page", test="page.archives"),
    Fault("a small member's checksum not checked", "page/archives/member_check.js",
          "  if (crc32OfBytes(bytes) !== crc) throw new ArchiveError('checksum');\n", "",
          preset="page", test="page.archives"),
    Fault("a small member unpacking past its size not stopped", "page/archives/formats/zip.js",
          "if (filled + read.value.length > size) {", "if (false) {", preset="page", test="page.archives"),
    Fault("a member unpacking past its size not stopped", "page/archives/member_check.js",
          "        if (count > size) throw new ArchiveError('inflated');\n", "", preset="page", test="page.archives"),
    Fault("bytes past a member's size let through once it has reached it", "page/archives/member_check.js",
          "            if (after.value.length > 0) throw new ArchiveError('inflated');\n", "", preset="page", test="page.archives"),
    Fault("a member judged by its slice, the archive's first byte", "page/kinds/file_kind.js",
          "    if (file.head) return await file.head(headLength);\n", "", preset="page", test="page.list"),
    Fault("a stored member's head taken from its header", "page/archives/formats/zip.js",
          "const stop = Math.min(end, start + length);", "const stop = Math.min(end, start + 1);",
          preset="page", test="page.list"),
    Fault("a deflated member's head cut to its first piece", "page/archives/member_check.js",
          "      filled += count;\n    }\n  } finally {", "      filled += count;\n      break;\n    }\n  } finally {",
          preset="page", test="page.archives"),
    Fault("a large stored member's head read from the archive's start", "page/archives/formats/zip.js",
          ": archive.apart(start, stop);", ": archive.apart(0, stop - start);", preset="page", test="page.list"),
    Fault("members that overlap read all the same", "page/archives/formats/zip.js",
          "    if ((sharing || end > directoryStart) && !member.failure) member.failure = new ArchiveError('overlap');\n",
          "", preset="page", test="page.archives"),
    Fault("a member whose neighbour's size reaches into it refused with it", "page/archives/formats/zip.js",
          "const sharing = index > 0 && files[index - 1].localOffset === member.localOffset;",
          "const sharing = index > 0 && files[index - 1].localOffset + 30 + files[index - 1].compressedSize > member.localOffset;",
          preset="page", test="page.archives"),
    Fault("an end record in the archive's comment taken for its own", "page/archives/formats/zip.js",
          " || (chosen && tailStart + at < chosen.commentEnd)) continue;", ") continue;", preset="page", test="page.archives"),
    Fault("the first end record found kept, and a later one passed over", "page/archives/formats/zip.js",
          "    if (listed) chosen = { ...listed, commentEnd };", "    if (listed && !chosen) chosen = { ...listed, commentEnd };",
          preset="page", test="page.archives"),
    Fault("Zip64's record looked for only where its locator says", "page/archives/formats/zip.js",
          "Number(view.getBigUint64(at - 20 + 8, true)), endAt - 20 - 56]", "Number(view.getBigUint64(at - 20 + 8, true))]",
          preset="page", test="page.archives"),
    Fault("a split archive's offsets counted from its first volume", "page/archives/formats/zip.js",
          "member.localOffset = localOffset + (split ? diskStarts[disk] : shift);", "member.localOffset = localOffset + shift;",
          preset="page", test="page.list"),
    Fault("a ZIP after a program not looked for", "page/list/conversion_list.js",
          "archiveFormatOf(head) ?? await archiveFormatWithin(file, head);", "archiveFormatOf(head);", preset="page", test="page.list"),
    Fault("a letter searched for an archive inside it", "page/archives/archives.js",
          "  if (kind ? kind !== 'program' : textKind(head) !== 'binary') return null;", "  if (kind && kind !== 'program') return null;",
          preset="page", not_caught=SPEED_ONLY + "a text holds no zero byte, and no archive's records are without one"),
    Fault("a data descriptor taken without its checksum confirmed", "page/archives/formats/zip.js",
          "if (tried.failure || await confirmed(archive, tried)) return candidate;", "return candidate;",
          preset="page", test="page.archives"),
    Fault("a data descriptor without its signature not found", "page/archives/formats/zip.js",
          "if ([signature.local, signature.central, signature.end].includes(found) && at - 12 >= start) {", "if (false) {",
          preset="page", test="page.archives"),
    Fault("a split archive's last part read as a whole archive", "page/archives/formats/zip.js",
          "    if (record.disk + 1 > diskStarts.length) {", "    if (false) {", preset="page", test="page.archives"),
    Fault("the Zip64 end record not read", "page/archives/formats/zip.js",
          "  if (at < 20 || view.getUint32(at - 20, true) !== signature.locator64) return old;", "  return old;",
          preset="page", test="page.archives"),
    Fault("an encrypted member read as a plain one", "page/archives/formats/zip.js",
          "if (flags & 1 || method === encryptedWithAes)", "if (method === encryptedWithAes)", preset="page", test="page.archives"),
    Fault("a member's extended time not kept", "page/archives/formats/zip.js",
          "  if (extended?.length >= 5 && extended[0] & 1) return viewOf(extended).getUint32(1, true);\n", "",
          preset="page", test="page.archives"),
    Fault("an NTFS time not made an extended one", "page/archives/formats/zip.js",
          "if (ntfs?.length >= 32 && viewOf(ntfs).getUint16(4, true) === 1) {", "if (false) {",
          preset="page", test="page.archives"),
    Fault("PKZIP's one-floppy mark taken for the first header", "page/archives/formats/zip.js",
          "  const start = marked ? 4 : 0;", "  const start = 0;", preset="page", test="page.archives"),
    Fault("an ARJ archive taken for text", "page/kinds/signatures.js",
          "  ['arj', (head) => bytesAt(head, 0, [0x60, 0xea])],\n", "", preset="page", test="page.archives"),
    Fault("the first part of a split archive taken for no archive", "page/kinds/signatures.js",
          "  ['split-zip', (head) => bytesAt(head, 0, 'PK\\x07\\x08')],\n", "", preset="page", test="page.archives"),
    Fault("a DOS text that begins as RAR's mark taken for no text", "page/kinds/text_kind.js",
          "  if (knownKindOf(start) !== null || start.includes(0)) return 'binary';",
          "  if (knownKindOf(start) !== null || start.includes(0) || startsWith(start, [0x52, 0x61, 0x72, 0x21])) return 'binary';",
          preset="page", test="page.archives"),
    Fault("an archive chosen converted as a file", "page/list/conversion_list.js",
          "const opened = format ? await this.openedAsArchive(format, file, row, source.volumes) : {};",
          "const opened = {};",
          preset="page", test="page.list"),
    Fault("a file chosen again listed again", "page/list/conversion_list.js",
          "      for (const key of keys) this.listed.add(key);\n", "", preset="page", test="page.list"),
    Fault("files of one name, size and time in one choice taken for one file chosen twice", "page/list/conversion_list.js",
          "            if (!entry.inArchive) keys.push(...keysOf(entry));",
          "            if (!entry.inArchive) keysOf(entry).forEach((key) => this.listed.add(key));",
          preset="page", test="page.list"),
    Fault("no line for the files not listed again", "page/list/conversion_list.js",
          "      this.view.note('again', (words) => words.alreadyListed(count));\n", "",
          preset="page", test="page.list"),
    Fault("a class's display showing what the page hides", "page/style.css",
          "[hidden] {\n  display: none !important;\n}\n", "", preset="page", test="page.files_in_firefox",
          scenario="Russian under"),
    Fault("an ARJ header taken without its checksum", "page/archives/formats/arj.js",
          "crc32OfBytes(basic) !== viewOf(bytes).getUint32(4 + size, true) || basic[0] < 30", "basic[0] < 30",
          preset="page", test="page.arj"),
    Fault("a damaged ARJ header ends the archive", "page/archives/formats/arj.js",
          "      header = await soundHeaderFrom(archive, at + 1, archive.size);", "      header = null;", preset="page", test="page.arj"),
    Fault("the files found past a damaged ARJ header not counted", "page/archives/formats/arj.js",
          "    if (damaged && !member.folder) passed += 1;\n", "", preset="page", test="page.arj"),
    Fault("a garbled ARJ member read as a plain one", "page/archives/formats/arj.js",
          "  if (flags & garbled) failure = new ArchiveError('encrypted');\n  else if", "  if", preset="page", test="page.arj"),
    Fault("an ARJ method arj never wrote read as one it did", "page/archives/formats/arj.js",
          "  else if (method > fastest) failure = new ArchiveError('method', `ARJ -m${method}`);\n", "", preset="page", test="page.arj"),
    Fault("an ARJ member's DOS date and time read the wrong way round", "page/archives/formats/arj.js",
          "{ time: stamp & 0xffff, date: stamp >>> 16 }", "{ time: stamp >>> 16, date: stamp & 0xffff }", preset="page", test="page.arj"),
    Fault("an ARJ made on Unix read as made on DOS", "page/archives/formats/arj.js",
          "const unixHost = 2;", "const unixHost = -1;", preset="page", test="page.arj"),
    Fault("an ARJ member cut short by the archive's end kept", "page/archives/formats/arj.js",
          "      member.failure ??= new ArchiveError('cut');\n      return ended(false, true);", "      return ended(false, true);",
          preset="page", test="page.arj"),
    Fault("a member's pieces in later volumes left out", "page/archives/formats/arj.js",
          "        carried.pieces.push(...member.pieces);\n", "", preset="page", test="page.arj"),
    Fault("a piece after a volume not given joined as if whole", "page/archives/formats/arj.js",
          "        if (carried.size !== member.position) carried.failure ??= new ArchiveError('cut');\n", "",
          preset="page", test="page.arj"),
    Fault("ARJ volumes short of their last read as a whole archive", "page/archives/formats/arj.js",
          "  if (more || carried) throw", "  if (false) throw", preset="page", test="page.arj"),
    Fault("an ARJ after a program not found", "page/archives/formats/arj.js",
          "  return found && isMain(found) ? found.at : -1;", "  return -1;", preset="page", test="page.arj"),
    Fault("ARJ's unpacker asks for no more packed bytes before a block's codes", "page/archives/formats/arj_unpacking.js",
          "      while (reader.wants(blockCodesAhead)) yield needBytes;\n", "", preset="page", test="page.arj"),
    Fault("ARJ's unpacker reads zeros past the packed bytes for ever", "page/archives/formats/arj_unpacking.js",
          "else if (++this.pastEnd > slackPastEnd) throw new ArchiveError('damagedData');", "else ++this.pastEnd;",
          preset="page", test="page.arj"),
    Fault("ARJ's unpacked bytes not kept back across its pieces", "page/archives/formats/arj_unpacking.js",
          "    this.buffer.copyWithin(0, this.at - history, this.at);\n", "", preset="page", test="page.arj"),
    Fault("ARJ's fastest method reads a literal's 7 bits", "page/archives/formats/arj_unpacking.js",
          "output.literal(reader.bits(8));", "output.literal(reader.bits(7));", preset="page", test="page.arj"),
    Fault("ARJ's fastest method's distances a field short", "page/archives/formats/arj_unpacking.js",
          "widening(reader, 9, 13)", "widening(reader, 9, 12)", preset="page", test="page.arj"),
    Fault("ARJ's runs of zero lengths one short", "page/archives/formats/arj_unpacking.js",
          "symbol === 1 ? reader.bits(4) + 3", "symbol === 1 ? reader.bits(4) + 2", preset="page", test="page.arj"),
    Fault("ARJ's zero lengths after the third code length not skipped", "page/archives/formats/arj_unpacking.js",
          "    if (index === 3 && zerosAfterThird) index += reader.bits(2);\n", "", preset="page", test="page.arj"),
    # The archive reader: 7-Zip's WebAssembly behind the page's own session.
    Fault("DOS names read back by Emscripten as UTF-8", "page/bundle.mjs",
          "      return { contents: source.replace(decoder, decoder + kept), loader: 'js' };",
          "      return { contents: source, loader: 'js' };", preset="page", test="page.reader"),
    Fault("the listing's bytes read as windows-1252", "page/archives/reader/seven_zip_session.js",
          "const listing = listedBlocks(letters(output));",
          "const listing = listedBlocks(new TextDecoder('latin1').decode(Uint8Array.from(output)));",
          preset="page", test="page.files_in_chromium", scenario="RAR, LZH, CAB and 7z"),
    Fault("7-Zip's verdict on a member's CRC not heard", "page/archives/reader/seven_zip_session.js",
          "  [/^CRC Failed/, 'checksum'],\n", "", preset="page", test="page.reader"),
    Fault("the page's own CRC-32 of a member not compared", "page/archives/reader/seven_zip_session.js",
          "      else if (listed.crc !== null && crc32Finish(member.crc) !== listed.crc) failures.set(member.index, 'checksum');\n",
          "", preset="page", not_caught=EQUIVALENT + "7-Zip checks the same CRC-32 of every RAR and 7z member first"),
    Fault("a member 7-Zip wrote short of its size kept", "page/archives/reader/seven_zip_session.js",
          "      if (member.size !== listed.size) failures.set(member.index, 'damagedData');\n      else if",
          "      if", preset="page", not_caught=EQUIVALENT + "7-Zip fails every member it cannot unpack whole"),
    Fault("each member told only when 7-Zip ends", "page/archives/reader/seven_zip_session.js",
          "      report(last);\n      last = null;\n", "      last = null;\n", preset="page", test="page.reader"),
    Fault("the worker reads its archive's block at the wrong place", "page/archives/reader/seven_zip_session.js",
          "buffer.set(block.bytes.subarray(at - block.start, at - block.start + count), offset + at - position);",
          "buffer.set(block.bytes.subarray(0, count), offset + at - position);",
          preset="page", test="page.files_in_chromium", scenario="RAR, LZH, CAB and 7z"),
    Fault("no worker allowed from a Blob", "page/index.html", "worker-src 'self' blob:;", "worker-src 'self';",
          preset="page", test="page.files_in_chromium", scenario="RAR, LZH, CAB and 7z"),
    Fault("a reader script that failed to load never asked for again", "page/archives/reader/archive_reader.js",
          "  loadedReader ??= loadReader().catch((error) => {\n    loadedReader = null;\n",
          "  loadedReader ??= loadReader().catch((error) => {\n", preset="page", test="page.reader"),
    Fault("an archive too large for the reader read anyway", "page/archives/reader/archive_reader.js",
          "  if (total > largestUnpacked) throw new ArchiveError('tooLargeForReader', largestUnpacked);\n", "",
          preset="page", test="page.reader"),
    Fault("an archive that unpacks too large for the page read in it", "page/archives/reader/archive_reader.js",
          "      if (unpacked > limit) {", "      if (false) {", preset="page", test="page.reader"),
    Fault("a RAR volume chosen alone read as a whole archive", "page/archives/formats/through_reader.js",
          "  if (archive.Multivolume !== '+' || (!missingName && !(index > 0))) return null;", "  return null;",
          preset="page", test="page.reader"),
    Fault("a RAR volume missing in the middle taken for one after the last", "page/archives/formats/through_reader.js",
          "goesOn: missingAt !== null && missingAt > Math.max(...places) };", "goesOn: missingAt !== null };",
          preset="page", test="page.reader"),
    Fault("an archive 7-Zip cannot open taken as an empty one", "page/archives/formats/through_reader.js",
          "  if (!types.includes(archive.Type)) throw new ArchiveError('damagedArchive', kind);\n", "",
          preset="page", test="page.reader"),
    Fault("a RAR from DOS read as from Windows", "page/archives/formats/through_reader.js",
          "new Set(['MS-DOS', 'MS DOS', 'FAT', 'OS/2'])", "new Set(['MS-DOS', 'FAT', 'OS/2'])", preset="page", test="page.reader"),
    Fault("a member's DOS seconds not halved", "page/archives/dos_time.js",
          "(minute << 5) | (second >> 1)", "(minute << 5) | second", preset="page", test="page.reader"),
    Fault("RAR volumes given to 7-Zip under their own names", "page/archives/formats/rar.js",
          "  return openedThroughReader(kind, ['Rar', 'Rar5'], files, { readerName, placeOf: volumeIndex });",
          "  return openedThroughReader(kind, ['Rar', 'Rar5'], files, { readerName: (file) => file.name, placeOf: volumeIndex });",
          preset="page", test="page.reader"),
    Fault("a RAR after a program not found", "page/archives/formats/rar.js",
          "    if (mark.every((byte, offset) => searched[index + offset] === byte)) return true;", "", preset="page",
          test="page.reader"),
    Fault("the folder of RAR volumes named after the first", "page/archives/archives.js",
          "  if (volumes) return volumes.volumeSet(path);\n", "", preset="page", test="page.reader"),
    Fault("ARJ's distance codes read without their extra bits", "page/archives/formats/arj_unpacking.js",
          "    if (distance > 1) distance = (1 << (distance - 1)) + reader.bits(distance - 1);\n", "",
          preset="page", test="page.arj"),
    Fault("a distance past the bytes made unpacked as what lies there", "page/archives/formats/arj_unpacking.js",
          "    if (distance > this.at || length > this.left) throw", "    if (length > this.left) throw", preset="page", test="page.arj"),
    Fault("a code longer than ARJ's longest taken", "page/archives/formats/arj_unpacking.js",
          "  if (bits > 16) throw new ArchiveError('damagedData');\n", "", preset="page", test="page.arj"),
    Fault("a code's symbols given prefixes of the wrong length", "page/archives/formats/arj_unpacking.js",
          "      const span = 1 << (bits - length);", "      const span = 1 << (bits - length + 1);", preset="page", test="page.arj"),
    Fault("volumes chosen together not gathered", "page/archives/archives.js",
          "    if (!format || !entry.file || entry.inArchive) {", "    if (true) {", preset="page", test="page.list"),
    Fault("the volume after the last one given not asked for", "page/archives/archives.js",
          "index + 1 + Number(goesOn)", "index + 1", preset="page", test="page.list"),
    Fault("a set short of a middle volume opened", "page/archives/archives.js",
          "  if (missing.length > 0) throw new ArchiveError('missingVolumes', missing);\n", "", preset="page", test="page.list"),
    Fault("a volume named as every floppy's told by names it does not have", "page/archives/archives.js",
          "if (!named || (part !== null && namedAt !== null && part !== namedAt))", "if (!named)", preset="page", test="page.list"),
    Fault("files only named as volumes lost but the first", "page/list/conversion_list.js",
          "      this.add(others, undefined, { asVolumes: false });\n", "", preset="page", test="page.list"),
    Fault("no line for files found past a damaged header", "page/list/conversion_list.js",
          "    if (passed !== null) this.view.note(", "    if (false) this.view.note(", preset="page", test="page.list"),
    Fault("a Unix-made archive's DOS names read as broken UTF-8", "page/archives/member_names.js",
          "      return strictUtf8.decode(raw);", "      return utf8.decode(raw);", preset="page", test="page.archives"),
    Fault("an archive's own zip offered before its last member has finished", "page/list/conversion_list.js",
          "    if (archive && --archive.left === 0) {", "    if (archive && --archive.left <= 1) {", preset="page", test="page.list"),
    Fault("one window of another code page taken for a later part", "page/kinds/text_kind.js",
          "        this.candidate = { kind, from: this.beginning(slice, offset, kind) };",
          "        this.found = { kind, from: this.beginning(slice, offset, kind) };", preset="page", test="page.list"),
    Fault("a name taken in the chosen folder since it was read failing the row", "page/list/conversion_list.js",
          "        if (error.cause?.name === 'NameTakenError' && tries < maximumTries) continue;\n", "",
          preset="page", test="page.folders_in_chromium", scenario="taken since"),
    Fault("a name found taken in the chosen folder asked for again", "page/stores/store_folder.js",
          "    names.add(name.toLowerCase());\n    if (taken) throw new NameTakenError(path);",
          "    if (taken) throw new NameTakenError(path);\n    names.add(name.toLowerCase());", preset="page",
          not_caught=EQUIVALENT + "the list's own names pass over the name it gave, so the next it gives is free of it either way"),
    Fault("a \"Download all\" cut short by Clear zipping the cleared list", "page/view/download_all.js",
          "    if (list.cleared) {\n      this.making = false;\n      this.draw();\n      return;\n    }\n", "",
          preset="page", test="page.files_in_chromium", scenario="Clear while files convert"),
    Fault("a second tab removing the first tab's results as a closed page's", "page/stores/store_private.js",
          "            if (lock) await results.removeEntry(name, { recursive: true }).catch(() => {});",
          "            await results.removeEntry(name, { recursive: true }).catch(() => {});",
          preset="page", test="page.faults_in_chromium", scenario="second tab opened once"),
    Fault("a file gone from a dropped folder ending the whole folder's walk", "page/view/dropped_files.js",
          "    try {\n      found.push({ path, file: await handle.getFile() });\n    } catch (error) {\n      found.push({ path, error });\n    }\n",
          "    found.push({ path, file: await handle.getFile() });\n",
          preset="page", test="page.folders_in_chromium", scenario="removed from a dropped folder"),
    Fault("a version already waiting when a tab opens not said there", "page/offline/offline_page.js",
          "    if (registration.waiting) installed();\n", "", preset="page", test="page.install_in_chromium",
          scenario="new version served"),
    Fault("a words file that misses a key", "page/words/words_ru.js", "  convertAnyway: 'Всё равно перекодировать',\n", "",
          preset="page", test="page.types"),
    Fault("a store that misses a method", "page/stores/store_folder.js", "  zipFailure(", "  zipFailureOfFolder(",
          preset="page", test="page.types"),
    Fault("an archive format without its kind", "page/archives/formats/zip.js", "export const kind = 'zip';", "const kind = 'zip';",
          preset="page", test="page.types"),
    Fault("a drop's items each counting the files listed before on their own", "page/list/conversion_list.js",
          "      if (--choice.parts > 0 || count === 0) return;", "      if (count === 0) return;",
          preset="page", test="page.list"),
    Fault("a cut archive's member counted as recovered", "page/list/conversion_list.js",
          "const whole = found.filter((entry) => entry.file).length;", "const whole = found.length;",
          preset="page", test="page.list"),
    Fault("a cut archive said only to have lost its table of contents", "page/archives/formats/zip.js",
          "      member.failure ??= new ArchiveError('cut');\n      cut = true;\n      break;",
          "      member.failure ??= new ArchiveError('cut');\n      break;", preset="page", test="page.archives"),
    Fault("a member past the archive's end refused as a zip bomb", "page/archives/formats/zip.js",
          "    if (member.localOffset + 30 > archiveSize) member.failure ??= new ArchiveError('cut');\n", "",
          preset="page", test="page.archives"),
    Fault("a header of garbage named as a method", "page/archives/formats/zip.js",
          " && !methodNames[method]) failure = new ArchiveError('damagedHeader');", " && false) failure = null;",
          preset="page", test="page.archives"),
    Fault("an archive that lost its table of contents recovered without a word", "page/list/conversion_list.js",
          "    if (recovered) this.view.note(", "    if (false) this.view.note(",
          preset="page", test="page.files_in_chromium", scenario="damaged archives"),
    Fault("an office file opened as an archive", "page/archives/formats/zip.js",
          "  if (format) return { format };\n", "", preset="page", test="page.list"),
    Fault("an archive's row offering nothing once its members have finished", "page/list/conversion_list.js",
          "      archive.row.offersZip = archive.rows.some((member) => member.result);\n", "", preset="page", test="page.list"),
    Fault("an archive's own zip with the archive's folder in its names", "page/list/conversion_list.js",
          "name: result.name.split('/').slice(depth).join('/')", "name: result.name",
          preset="page", test="page.list"),
    Fault("an archive's own zip kept after a member converted anyway", "page/list/conversion_list.js",
          "      archive.zip = null;\n      archive.row.offersZip = false;\n", "      archive.row.offersZip = false;\n",
          preset="page", test="page.list"),
    Fault("an archive's own zip offered while a member converts anyway", "page/list/conversion_list.js",
          "      archive.left += 1;\n", "", preset="page", test="page.list"),
    Fault("an archive's own zip made anew at every click", "page/list/conversion_list.js",
          "    if (!archive.zip) {", "    if (true) {", preset="page", test="page.list"),
    Fault("an archive's own zip keeping the archive's extension", "page/archives/archives.js",
          "  return `${folder}.${/\\p{Ll}/u.test(cased) ? 'zip' : 'ZIP'}`;", "  return path;",
          preset="page", test="page.list"),
    Fault("an archive's own zip in small letters whatever its name", "page/archives/archives.js",
          "/\\p{Ll}/u.test(cased) ? 'zip' : 'ZIP'", "'zip'", preset="page", test="page.list"),
    Fault("an archive's member's DOS date made again in the browser's time zone", "page/zipping/zip.js",
          "  if (entry.dos) return { dos: entry.dos, seconds: entry.unixTime ?? null };\n", "",
          preset="page", test="page.zip_checksum"),
    Fault("a file before 1980 dated 1980 in the extended time too", "page/zipping/zip.js",
          "seconds: Math.floor(entry.modified / 1000) };", "seconds: Math.floor(Math.max(entry.modified, earliest) / 1000) };",
          preset="page", test="page.zip_checksum"),
    Fault("every member stored", "page/zipping/deflating.js",
          "return squeezed.length < bytes.length ? { bytes: squeezed, method: deflated } : { bytes, method: stored };",
          "return { bytes, method: stored };", preset="page", test="page.zip_checksum"),
    Fault("every member tried with deflate, random bytes too", "page/zipping/deflating.js",
          "  return distinct > 192;", "  return false;", preset="page",
          not_caught=SPEED_ONLY + "such bytes do not shrink, and are stored all the same"),
    Fault("a member deflated though it grows", "page/zipping/deflating.js",
          "squeezed.length < bytes.length ?", "true ?", preset="page", test="page.zip_checksum"),
    Fault("a drop beside the drop zone not heard", "page/main.js",
          "addEventListener('drop', (event) => {\n  event.preventDefault();",
          "dropZone.addEventListener('drop', (event) => {\n  event.preventDefault();",
          preset="page", test="page.folders_in_chromium", scenario="dropped on the page"),
    # The installed page, its service worker and its updates.
    Fault("the cache named without the version", "page/offline/offline_cache.js",
          "return `${prefix}${version} ${files} ${scope}`;", "return `${prefix}${files} ${scope}`;",
          preset="page", test="page.service_worker"),
    Fault("the page's files kept from the HTTP cache", "page/offline/offline_cache.js",
          "{ cache: 'reload' }", "{}", preset="page", test="page.service_worker"),
    Fault("a launch's query misses the cache", "page/offline/offline_cache.js",
          "{ ignoreSearch: true }", "{}", preset="page", test="page.service_worker"),
    Fault("a POST answered from the cache", "page/offline/offline_cache.js",
          "if (request.method === 'GET') {", "if (true) {", preset="page", test="page.service_worker"),
    Fault("taking over removes other pages' caches", "page/offline/offline_cache.js",
          "name.startsWith(prefix) && ", "", preset="page", test="page.service_worker"),
    Fault("taking over removes the copies at other scopes", "page/offline/offline_cache.js",
          "name.endsWith(` ${this.scope}`) && ", "", preset="page", test="page.service_worker"),
    Fault("taking over removes its own cache", "page/offline/offline_cache.js",
          " && name !== this.name) await", ") await", preset="page", test="page.service_worker"),
    Fault("a new version takes over as soon as it is installed", "page/offline/service_worker.js",
          "addEventListener('install', (event) => event.waitUntil(offline.fill()));",
          "addEventListener('install', (event) => event.waitUntil(offline.fill().then(() => skipWaiting())));",
          preset="page", test="page.install_in_chromium", scenario="256 MiB"),
    Fault("any message makes the new version take over", "page/offline/service_worker.js",
          "  if (event.data === 'take over') skipWaiting();", "  skipWaiting();",
          preset="page", test="page.service_worker"),
    Fault("the first visit's page not taken over", "page/offline/service_worker.js",
          "offline.removeOthers().then(() => clients.claim())", "offline.removeOthers()",
          preset="page", test="page.install_in_chromium", scenario="offline once visited"),
    Fault("every request answered by the network", "page/offline/service_worker.js",
          "event.respondWith(offline.answer(event.request))", "event.respondWith(fetch(event.request))",
          preset="page", test="page.install_in_chromium", scenario="offline once visited"),
    Fault("the folder's own address not kept", "page/bundle.mjs",
          "const paths = ['./', ...files];", "const paths = files;", preset="page", test="page.service_worker"),
    Fault("the guide not kept for offline", "page/CMakeLists.txt",
          "  list(APPEND kept ${name})\n", '  if(NOT name STREQUAL "guide.md")\n    list(APPEND kept ${name})\n  endif()\n',
          preset="page", test="page.service_worker"),
    Fault("the maskable icon not said to be one", "page/manifest.webmanifest", ', "purpose": "maskable"', "",
          preset="page", test="page.install_in_chromium", scenario="installable"),
    Fault("an icon the site does not have", "page/manifest.webmanifest",
          '{ "src": "icon-192.png"', '{ "src": "icons/icon-192.png"', preset="page", test="page.install_in_chromium",
          scenario="installable"),
    Fault("no manifest allowed by the policy", "page/index.html", " manifest-src 'self';", "",
          preset="page", test="page.install_in_chromium", scenario="installable"),
    Fault("a text handler without .prn", "page/manifest.webmanifest", '".lst", ".prn", ".doc"', '".lst", ".doc"',
          preset="page", test="page.install_in_chromium", scenario="installable"),
    Fault("a second launch in a window of its own", "page/manifest.webmanifest",
          '"client_mode": "focus-existing"', '"client_mode": "navigate-new"',
          preset="page", test="page.install_in_chromium", scenario="installable"),
    Fault("a launch starts a list of its own", "page/main.js",
          "  if (files.length > 0) list.add(await launchedFiles(files));",
          "  if (files.length > 0) {\n    newList();\n    list.add(await launchedFiles(files));\n  }",
          preset="page", test="page.install_in_chromium", scenario="installable"),
    Fault("the worker registered and the manifest linked from a folder too", "page/offline/offline_page.js",
          "return /^https?:$/.test(location.protocol) && 'serviceWorker' in navigator;",
          "return 'serviceWorker' in navigator;",
          preset="page", test="page.install_in_chromium", scenario="from a folder"),
    Fault("the first version said to be a new one", "page/offline/offline_page.js",
          "      if (!navigator.serviceWorker.controller) return; // the first version, not a new one\n", "",
          preset="page", test="page.files_in_chromium", scenario="converts, previews"),
    Fault("the line shown while a file converts", "page/offline/offline_page.js",
          "this.line.hidden = !this.ready || this.busy();", "this.line.hidden = !this.ready;",
          preset="page", test="page.install_in_chromium", scenario="256 MiB"),
    Fault("the line not read out", "page/offline/offline_page.js",
          "      this.announce((words) => words.updateReady);\n", "",
          preset="page", test="page.install_in_chromium", scenario="256 MiB"),
    Fault("the reload before the new version has taken over", "page/offline/offline_page.js",
          "navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });\n    waiting.postMessage('take over');",
          "waiting.postMessage('take over');\n    location.reload();",
          preset="page", test="page.install_in_chromium", scenario="256 MiB"),
    Fault("the reload without asking the new version to take over", "page/offline/offline_page.js",
          "    waiting.postMessage('take over');\n", "", preset="page", test="page.install_in_chromium", scenario="256 MiB"),
    Fault("the tree command makes its destination before its checks", "conversion/cp866to1251-tree",
          'dest=$(CDPATH= cd -- "$dest" && pwd -P)$rest\n', 'dest=$(CDPATH= cd -- "$dest" && pwd -P)$rest\nmkdir -p -- "$dest"\n',
          test="recipes.posix"),
    Fault("the tree command ends well when its pattern matches nothing", "conversion/cp866to1251-tree",
          'if [ $# -eq 3 ] && [ ! -s "$list" ]; then', "if false; then", test="recipes.posix"),
    Fault("the tree command goes on with the next batch of names after a failure", "conversion/cp866to1251-tree",
          'touch -r "$file" -- "$0/$file" || exit 255', 'touch -r "$file" -- "$0/$file" || exit 1', test="recipes.posix"),
    Fault("the tree command leaves its list of names in the temporary folder", "conversion/cp866to1251-tree",
          "trap 'rm -f -- \"$list\"' EXIT\n", "", test="recipes.posix"),
    Fault("the tree command follows CDPATH to another SRC", "conversion/cp866to1251-tree",
          'src=$(CDPATH= cd -- "$1" && pwd -P)', 'src=$(cd -- "$1" && pwd -P)', test="recipes.posix"),
    Fault("the tree command follows CDPATH to another DEST", "conversion/cp866to1251-tree",
          'dest=$(CDPATH= cd -- "$dest" && pwd -P)$rest', 'dest=$(cd -- "$dest" && pwd -P)$rest', test="recipes.posix"),
    Fault("the tree command takes a DEST reached through a link for one outside SRC", "conversion/cp866to1251-tree",
          'dest=$(CDPATH= cd -- "$dest" && pwd -P)$rest', 'dest=$(CDPATH= cd -- "$dest" && pwd)$rest', test="recipes.posix"),
    Fault("the tree command takes a SRC reached through a link as its own path", "conversion/cp866to1251-tree",
          'src=$(CDPATH= cd -- "$1" && pwd -P)', 'src=$(CDPATH= cd -- "$1" && pwd)', test="recipes.posix"),
    Fault("the .bat tells a DEST inside SRC by its case", "conversion/cp866to1251-tree.bat",
          'if /i "%inside%"=="%src%\\" (', 'if "%inside%"=="%src%\\" (', preset="windows", test="recipes.windows"),
    Fault("the .bat keeps a backslash at the end of SRC", "conversion/cp866to1251-tree.bat",
          'if "%src:~-1%"=="\\" set "src=%src:~0,-1%"', "rem", preset="windows", test="recipes.windows"),
    Fault("the .bat keeps a backslash at the end of DEST", "conversion/cp866to1251-tree.bat",
          'if "%dest:~-1%"=="\\" set "dest=%dest:~0,-1%"', "rem", preset="windows", test="recipes.windows"),
    Fault("the manual pages dated day before month", "cmake/version.cmake",
          "set(CP866TO1251_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})",
          "set(CP866TO1251_RELEASE_DATE ${CMAKE_MATCH_3}-${day}-${month})", test="recipes.posix"),
    Fault("a message on a console without its line break", "conversion/platform_windows.cpp",
          "WriteConsoleW(error, text, static_cast<DWORD>(length), &written, nullptr);",
          "WriteConsoleW(error, text, static_cast<DWORD>(length - 1), &written, nullptr);", preset="windows",
          test="cli.windows"),
    Fault("a reason of the system's not explained", "README.ru.md",
          "| `Not a directory` |", "| `Not a folder` |", test="cli.MessagesExplained"),
    Fault("a full quota not explained in the manual page", "man/cp866to1251.1.in",
          '.B "Disk quota exceeded"', '.B "Disk quota full"', test="cli.MessagesExplained"),
    Fault("the .bat passes over a folder whose name ends in a dot", "conversion/cp866to1251-tree.bat",
          'if "%folder:~-1%"=="." set "unopened=%folder%"', "rem", preset="windows", test="recipes.windows"),
    Fault("the README's tree command other than the one installed", "README.md",
          'touch -r "$file" -- "$0/$file" || exit 255', 'touch -r "$file" -- "$0/$file" || exit 1', test="recipes.posix"),
    Fault("the Russian README's .bat other than the one installed", "README.ru.md",
          'if "%folder:~-1%"=="." set "unopened=%folder%"', "rem", preset="windows", test="recipes.windows"),
]

# Where each preset builds; the aarch64 and Windows builds run their tests through an emulator,
# the page's under Node and in headless Chromium.
BUILD_FOLDERS = {"default": "build", "aarch64": "build-aarch64", "windows": "build-windows", "page": "build-page"}
# Seconds a test may take, several times what the slowest takes on 2 cores.
TEST_TIMEOUTS = {"default": 30, "aarch64": 120, "windows": 120, "page": 300}
# The page's faults are run in one browser, from one origin (PAGE_TEST_ONE_ORIGIN): the others
# would only multiply the time.
TEST_EXCLUDES = {"page": "firefox"}


RESULTS = REPOSITORY / "tests" / "mutation_results.json"
# What no build or test of a preset reads. Everything else in the work tree counts, so that a file
# left off by mistake can only cost a rerun.
# The checks .ci/run makes of the install, the plain build and the release are no preset's tests.
NOT_READ_BY_ANY = ("docs/", ".ci/", "tests/mutation_results.json", "tests/mutation_check.py", "tests/install_check.sh",
                   "tests/manual_label_check.sh", "tests/plain_build_check.sh", "tests/release_dist_check.sh",
                   "tests/reproducible_release_check.sh", "tests/version_label_check.sh", "tests/rpm_check.sh",
                   "tests/msi_check.sh")
# The page is built for WebAssembly from translation/ and page/ alone, and tested by its own tests.
NOT_READ_BY_PAGE = ("conversion/", "man/", "release/", "tests/fuzz/", "README.md", "README.ru.md",
                    "tests/CMakeLists.txt", "tests/cli_test.py", "tests/windows_", "tests/recipes_test.py",
                    "tests/cpu_models_test.py", "tests/coverage_check.py", "tests/translation_test.cpp",
                    "tests/conversion_test.cpp", "tests/kernel_test.cpp", "tests/static_constructor_consumer.cpp")
# The program's builds include no page, and run no test of it.
NOT_READ_BY_PROGRAM = ("page/", "tests/page_", "tests/code_page_charts.mjs", "bench/page_bench.mjs", "package.json",
                       "package-lock.json")


def work_tree_files():
    """The files the scratch copy is made of, as paths relative to the work tree."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=REPOSITORY, check=True, capture_output=True).stdout.split(b"\0")
    return sorted(name for name in map(os.fsdecode, filter(None, listed)) if (REPOSITORY / name).is_file())


class Digests:
    """The digest of all a fault depends on, from the content of the files it may read."""

    def __init__(self):
        self.files = {name: hashlib.sha256((REPOSITORY / name).read_bytes()).hexdigest() for name in work_tree_files()}
        checker = Path(__file__).read_text()
        # The checker's code, but not its list: a fault added or changed leaves the others' digests.
        self.checker = hashlib.sha256(re.sub(r"^FAULTS = \[.*?^\]$", "", checker, flags=re.DOTALL | re.MULTILINE)
                                      .encode()).hexdigest()
        self.presets = {}

    def preset(self, preset):
        if preset not in self.presets:
            not_read = NOT_READ_BY_ANY + (NOT_READ_BY_PAGE if preset == "page" else NOT_READ_BY_PROGRAM)
            read = [f"{name} {digest}" for name, digest in self.files.items() if not name.startswith(not_read)]
            self.presets[preset] = hashlib.sha256("\n".join(read).encode()).hexdigest()
        return self.presets[preset]

    def of(self, fault):
        own = json.dumps([fault.what, fault.path, fault.find, fault.replace, fault.preset, fault.long_test, fault.test,
                          fault.scenario])
        return hashlib.sha256(f"{own}\n{self.checker}\n{self.preset(fault.preset)}".encode()).hexdigest()


def listed_scenarios(test):
    """The names of the scenarios that the browser's CTest test runs, or None for another test."""
    found = re.fullmatch(r"page\.(files|folders|faults|install)_in_(chromium|firefox)", test)
    if not found:
        return None
    part, browser = found.groups()
    file, arguments = ((f"page_{part}_test.mjs", ["site", "examples", browser]) if part in ("faults", "install")
                       else ("page_test.mjs", ["site", str(REPOSITORY / "examples"), "screenshots", browser]))
    output = subprocess.run(["node", str(REPOSITORY / "tests" / file), *arguments], check=True, capture_output=True,
                            text=True, env={**os.environ, "PAGE_TEST_LIST": "1"}).stdout
    return [scenario["name"] for scenario in json.loads(output) if part in ("faults", "install") or scenario["part"] == part]


def run(command, cwd, **options):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True, **options)


def failed_tests(output):
    """The names ctest lists as failed, for the report."""
    names = re.findall(r"^\s*\d+ - (\S+).* \(\w+\)$", output, re.MULTILINE)
    return ", ".join(names) if names else "a test"


class Scratch:
    """A copy of the work tree with one build folder per preset in use."""

    def __init__(self, folder, jobs):
        self.folder = folder
        self.jobs = jobs
        for name in work_tree_files():
            target = folder / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(REPOSITORY / name, target)
        # The tools npm installs (zig, playwright-core) are used where they are.
        if (REPOSITORY / "node_modules").is_dir():
            (folder / "node_modules").symlink_to(REPOSITORY / "node_modules")

    def configure(self, preset):
        result = run(["cmake", "--preset", preset], self.folder)
        if result.returncode != 0:
            sys.exit(f"mutation_check: cannot configure the {preset} preset:\n{result.stdout}{result.stderr}")

    def build(self, preset):
        return run(["cmake", "--build", BUILD_FOLDERS[preset], "-j", str(self.jobs)], self.folder)

    def test(self, preset, only_test="", scenario=""):
        if only_test:
            return run(["ctest", "--test-dir", BUILD_FOLDERS[preset], "-R", f"^{re.escape(only_test)}$",
                        "--timeout", str(10 * TEST_TIMEOUTS[preset])],
                       self.folder, env={**os.environ, "PAGE_TEST_ONE_ORIGIN": "1", "PAGE_TEST_ONLY": scenario})
        # A fault may make a case hang; it has failed long before the time is up.
        # Many cases mostly wait (on a browser, a pipe, a signal), so twice as many run as there
        # are cores. The quick ones go first, on their own: a fault they catch then waits for no
        # browser.
        def tests(labels):
            return run(["ctest", "--test-dir", BUILD_FOLDERS[preset], *labels, "-E", TEST_EXCLUDES.get(preset, "^$"),
                        "-j", str(2 * self.jobs), "--stop-on-failure", "--timeout", str(TEST_TIMEOUTS[preset])],
                       self.folder, env={**os.environ, "PAGE_TEST_ONE_ORIGIN": "1"})
        quick = tests(["-L", "quick"])
        return quick if quick.returncode != 0 else tests(["-LE", "long|quick"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", default="", help="only the faults whose description contains this")
    parser.add_argument("--preset", action="append", choices=sorted(BUILD_FOLDERS),
                        help="only the faults under this preset (may be repeated)")
    # The cores this process may run on, which a CPU affinity (taskset) can make fewer than the machine's.
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--fresh", action="store_true", help="run every fault, whatever was kept of it")
    options = parser.parse_args()
    faults = [fault for fault in FAULTS
              if options.only in fault.what and (not options.preset or fault.preset in options.preset)]

    problems = []
    # The list is checked against the code first, all of it, so that it cannot decay.
    for fault in faults:
        occurrences = (REPOSITORY / fault.path).read_text().count(fault.find)
        if occurrences != 1:
            problems.append(f"{fault.path}: the text of '{fault.what}' occurs {occurrences} times, not once")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1

    # Each test a fault names is one of its preset's, and each scenario runs in that test.
    scenarios = {}
    for fault in faults:
        if not fault.scenario:
            continue
        if fault.test not in scenarios:
            scenarios[fault.test] = listed_scenarios(fault.test)
        names = scenarios[fault.test]
        if names is None:
            problems.append(f"{fault.what}: scenarios are given for {fault.test}, which has none")
        elif not any(re.search(fault.scenario, name) for name in names):
            problems.append(f"{fault.what}: no scenario of {fault.test} matches '{fault.scenario}'")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1

    started = time.monotonic()
    digests = Digests()
    kept = {} if options.fresh or not RESULTS.exists() else json.loads(RESULTS.read_text())
    verdicts = {}  # a digest → the verdict of a fault caught
    to_run = []
    for fault in faults:
        if fault.not_caught:
            continue
        digest = digests.of(fault)
        if digest in kept:
            verdicts[digest] = kept[digest]
            print(f" kept    {fault.preset:8}  {fault.what}: {kept[digest]}")
        else:
            to_run.append(fault)
    with tempfile.TemporaryDirectory(prefix="mutation-check-") as folder:
        # Some cases run the program as another user, who must be able to reach it.
        os.chmod(folder, 0o755)
        scratch = Scratch(Path(folder), options.jobs)
        named = [fault for fault in faults if fault.test or fault.long_test]
        for preset in dict.fromkeys(fault.preset for fault in named):
            scratch.configure(preset)
            tests = set(re.findall(r"^\s*Test\s+#\d+: (\S+)$", run(["ctest", "--test-dir", BUILD_FOLDERS[preset], "-N"],
                                                                    scratch.folder).stdout, re.MULTILINE))
            for fault in (fault for fault in named if fault.preset == preset):
                if (fault.test or fault.long_test) not in tests:
                    problems.append(f"{fault.what}: the {preset} preset has no test {fault.test or fault.long_test}")
        if problems:
            print("\n".join(problems), file=sys.stderr)
            return 1
        for preset in dict.fromkeys(fault.preset for fault in to_run):
            scratch.configure(preset)
            built = scratch.build(preset)
            tested = scratch.test(preset) if built.returncode == 0 else built
            if tested.returncode != 0:
                print(f"mutation_check: the {preset} preset fails without any fault:\n{tested.stdout}{tested.stderr}",
                      file=sys.stderr)
                return 1
            for fault in (fault for fault in to_run if fault.preset == preset):
                path = scratch.folder / fault.path
                original = path.read_text()
                path.write_text(original.replace(fault.find, fault.replace))
                try:
                    fault_started = time.monotonic()
                    built = scratch.build(preset)
                    if built.returncode != 0:
                        if re.search(r"static assertion failed|static_assert failed", built.stderr):
                            verdict = "caught by a static_assert"
                        else:
                            verdict = "BROKEN: does not compile"
                            problems.append(f"{fault.what}: does not compile:\n{built.stderr[-3000:]}")
                    else:
                        tested = scratch.test(preset, fault.long_test or fault.test, fault.scenario)
                        if tested.returncode != 0:
                            verdict = f"caught by {failed_tests(tested.stdout)}"
                        else:
                            verdict = "NOT CAUGHT"
                            problems.append(f"{fault.what} ({fault.path}): no test catches it")
                    print(f"{time.monotonic() - fault_started:5.1f} s  {preset:8}  {fault.what}: {verdict}", flush=True)
                    if verdict.startswith("caught"):
                        verdicts[digests.of(fault)] = verdict
                finally:
                    path.write_text(original)
    for fault in faults:
        if fault.not_caught:
            print(f"         {fault.preset:8}  {fault.what}: {fault.not_caught}")
    # What is kept: every fault's verdict now, and those of faults not run this time (another
    # preset's, say) whose digest still holds.
    current = {digests.of(fault) for fault in FAULTS if not fault.not_caught}
    kept_now = {digest: verdict for digest, verdict in {**kept, **verdicts}.items() if digest in current}
    RESULTS.write_text(json.dumps(dict(sorted(kept_now.items())), indent=0, ensure_ascii=False) + "\n")
    print(f"{len(faults)} faults in {time.monotonic() - started:.0f} s, {len(to_run)} of them run, "
          f"{len(faults) - len(to_run) - sum(1 for fault in faults if fault.not_caught)} kept from an earlier run")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
