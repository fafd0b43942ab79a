// The platform for Windows: handles instead of descriptors, UTF-16 names, and the console's
// control handler for the keyboard break.
#include "platform.hpp"

#include <windows.h>

#include <cerrno>
#include <cwchar>

namespace platform {

const wchar_t* const standard_input_name = L"standard input";
const wchar_t* const standard_output_name = L"standard output";
const wchar_t* const option_prefixes = L"-/";

namespace {

constexpr UINT exit_keyboard_break = 255;

HANDLE native(file handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

file wrap(HANDLE handle)
{
    return reinterpret_cast<file>(handle);
}

// Called on its own thread; the main thread may be inside a write, whose bytes are whole
// translated ones, so ending the process there leaves an exact prefix.
BOOL WINAPI end_on_keyboard_break(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    ExitProcess(exit_keyboard_break);
}

// Shown as is on a console; elsewhere (a file, a pipe) as UTF-8.
void write_error_text(const wchar_t* text)
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    DWORD mode = 0;
    const int length = static_cast<int>(std::wcslen(text));
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, text, static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    char utf8[4096];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, sizeof utf8, nullptr, nullptr);
    if (size > 0)
        WriteFile(error, utf8, static_cast<DWORD>(size), &written, nullptr);
}

void report_wide(const wchar_t* name, const wchar_t* reason, const wchar_t* addition = L"")
{
    wchar_t message[2048];
    _snwprintf(message, sizeof message / sizeof message[0] - 1, L"cp866to1251: %ls: %ls%ls\n", name, reason, addition);
    message[sizeof message / sizeof message[0] - 1] = 0;
    write_error_text(message);
}

} // namespace

void install_break_handler()
{
    SetConsoleCtrlHandler(end_on_keyboard_break, TRUE);
}

file standard_input()
{
    return wrap(GetStdHandle(STD_INPUT_HANDLE));
}

file standard_output()
{
    return wrap(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool open_for_reading(const wchar_t* name, file& opened)
{
    // Sharing writes lets the output be opened even when it is this very file, so that the run
    // can tell and refuse it instead of failing on a sharing violation.
    HANDLE handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder opens only with backup semantics; opened so, the run tells it for what it is
        // instead of "Access is denied".
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
    }
    opened = wrap(handle);
    return true;
}

bool open_for_writing(const wchar_t* name, file& opened)
{
    HANDLE handle = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    opened = wrap(handle);
    return true;
}

bool status_of(file handle, file_status& status)
{
    status = {};
    SetLastError(NO_ERROR); // a handle of unknown kind is told apart from a bad one by this
    switch (GetFileType(native(handle))) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION facts{};
        if (!GetFileInformationByHandle(native(handle), &facts)) {
            // Wine's standard handles redirected from host files cannot say what they are;
            // unknown, such a file is read or written as it is, like a device.
            status.kind = file_status::other;
            return true;
        }
        status.kind = (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? file_status::directory : file_status::regular;
        status.size = (std::uint64_t{facts.nFileSizeHigh} << 32) | facts.nFileSizeLow;
        status.device = facts.dwVolumeSerialNumber;
        status.index = (std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow;
        return true;
    }
    case FILE_TYPE_PIPE:
        status.kind = file_status::pipe;
        return true;
    case FILE_TYPE_CHAR:
        status.kind = file_status::other;
        return true;
    default:
        // FILE_TYPE_UNKNOWN: no such handle (a closed standard stream), or one of no known kind.
        if (GetLastError() != NO_ERROR)
            return false;
        if (native(handle) == nullptr || native(handle) == INVALID_HANDLE_VALUE) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        status.kind = file_status::other;
        return true;
    }
}

bool truncate_to_empty(file handle)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(native(handle), start, nullptr, FILE_BEGIN) && SetEndOfFile(native(handle));
}

bool close_file(file handle)
{
    return CloseHandle(native(handle));
}

void advise_sequential(file)
{
    // Asked for when the input was opened (FILE_FLAG_SEQUENTIAL_SCAN).
}

ssize_t read_some(file handle, unsigned char* buffer, std::size_t size)
{
    DWORD count = 0;
    if (ReadFile(native(handle), buffer, static_cast<DWORD>(size), &count, nullptr))
        return static_cast<ssize_t>(count);
    // A pipe whose writer has gone has simply ended.
    if (GetLastError() == ERROR_BROKEN_PIPE)
        return 0;
    errno = EIO; // anything but EINTR: the reason stays in GetLastError
    return -1;
}

ssize_t write_some(file handle, const unsigned char* bytes, std::size_t size)
{
    DWORD count = 0;
    if (WriteFile(native(handle), bytes, static_cast<DWORD>(size), &count, nullptr))
        return static_cast<ssize_t>(count);
    errno = EIO;
    return -1;
}

void report(const wchar_t* name, const char* reason)
{
    wchar_t wide_reason[256];
    const int length = MultiByteToWideChar(CP_UTF8, 0, reason, -1, wide_reason, 256);
    report_wide(name, length > 0 ? wide_reason : L"?");
}

void report_last_error(const wchar_t* name, const char* addition)
{
    const DWORD error = GetLastError();
    wchar_t reason[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  reason, sizeof reason / sizeof reason[0], nullptr);
    // The system's texts end in a full stop and a line break; the message adds its own.
    while (length > 0 && (reason[length - 1] == L'\n' || reason[length - 1] == L'\r' || reason[length - 1] == L'.'))
        reason[--length] = 0;
    if (length == 0)
        _snwprintf(reason, sizeof reason / sizeof reason[0], L"error %lu", error);
    wchar_t wide_addition[256];
    const int addition_length = MultiByteToWideChar(CP_UTF8, 0, addition, -1, wide_addition, 256);
    report_wide(name, reason, addition_length > 0 ? wide_addition : L"");
}

} // namespace platform
