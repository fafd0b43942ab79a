// Starts the Windows program the way other Windows programs do, which the emulator's own
// redirections cannot show: input through a pipe made with CreatePipe, or Ctrl-C on its console.
//   windows_helper pipe PROGRAM INPUT   feeds INPUT's bytes to PROGRAM through a pipe, which it
//                                        then closes; PROGRAM writes to this helper's output
//   windows_helper ctrl-c PROGRAM       sends CTRL_C_EVENT to the console once PROGRAM has copied a
//                                        first byte and waits for more (run it on a terminal, so
//                                        that there is a console)
//   windows_helper attributes NAME      marks NAME hidden, read-only and system; ends with 3 when
//                                        the file system cannot keep hidden and system
// Ends with PROGRAM's exit status, or 99 when PROGRAM did not end within ten seconds.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr DWORD timed_out = 99;

DWORD finish(HANDLE process)
{
    DWORD status = timed_out;
    if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process, timed_out);
    else
        GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return status;
}

// Starts program with its standard input from input, its output to output, its errors this helper's.
HANDLE start(const wchar_t* program, HANDLE input, HANDLE output)
{
    wchar_t command_line[1024];
    _snwprintf(command_line, 1023, L"\"%ls\"", program);
    command_line[1023] = 0;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
        std::fprintf(stderr, "windows_helper: cannot start the program: error %lu\n", GetLastError());
        ExitProcess(98);
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

// A pipe whose reading end (or, for the program's output, writing end) the program inherits;
// the helper's end is not inherited, so that the program sees the end when the helper closes it.
HANDLE inheritable_pipe(HANDLE& helper_end, bool program_reads = true)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE reading_end = nullptr, writing_end = nullptr;
    CreatePipe(&reading_end, &writing_end, &inheritable, 0);
    helper_end = program_reads ? writing_end : reading_end;
    SetHandleInformation(helper_end, HANDLE_FLAG_INHERIT, 0);
    return program_reads ? reading_end : writing_end;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"pipe") == 0) {
        HANDLE writing_end = nullptr;
        HANDLE reading_end = inheritable_pipe(writing_end);
        HANDLE program = start(argv[2], reading_end, GetStdHandle(STD_OUTPUT_HANDLE));
        CloseHandle(reading_end);
        HANDLE input = CreateFileW(argv[3], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char buffer[4096];
        DWORD count = 0, written = 0;
        while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0)
            WriteFile(writing_end, buffer, count, &written, nullptr);
        CloseHandle(input);
        CloseHandle(writing_end); // the program now meets ERROR_BROKEN_PIPE: the end of its input
        return static_cast<int>(finish(program));
    }
    if (argc == 3 && std::wcscmp(argv[1], L"ctrl-c") == 0) {
        SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE); // the break is for the program
        HANDLE writing_end = nullptr;
        HANDLE reading_end = inheritable_pipe(writing_end);
        HANDLE output_read = nullptr;
        HANDLE output_write = inheritable_pipe(output_read, false);
        HANDLE program = start(argv[2], reading_end, output_write);
        CloseHandle(output_write);
        // A byte copied through means the program runs its loop, its handler long set: no sleep
        // could promise that on a slow machine, and a break before the handler ends it otherwise.
        char byte = '\x8f';
        DWORD count = 0;
        WriteFile(writing_end, &byte, 1, &count, nullptr);
        if (!ReadFile(output_read, &byte, 1, &count, nullptr) || count != 1)
            std::fprintf(stderr, "windows_helper: the program copied nothing: error %lu\n", GetLastError());
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
            std::fprintf(stderr, "windows_helper: GenerateConsoleCtrlEvent failed: error %lu\n", GetLastError());
        const DWORD status = finish(program);
        CloseHandle(writing_end);
        CloseHandle(output_read);
        return static_cast<int>(status);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"attributes") == 0) {
        // The emulator keeps no read-only mark on a folder; hidden and system it must keep.
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (!SetFileAttributesW(argv[2], kept | FILE_ATTRIBUTE_READONLY))
            return 3;
        const DWORD attributes = GetFileAttributesW(argv[2]);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept) == kept ? 0 : 3;
    }
    std::fprintf(stderr, "usage: windows_helper pipe PROGRAM INPUT | ctrl-c PROGRAM | attributes NAME\n");
    return 2;
}
