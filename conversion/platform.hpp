// What the run needs from the operating system, one small file per platform behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace platform {

#if defined(_WIN32)
using native_char = wchar_t; // file names arrive as UTF-16
#else
using native_char = char;
#endif

using file = std::intptr_t; // a descriptor or a HANDLE

struct file_status {
    enum { regular, directory, pipe, other } kind;
    std::uint64_t size;
    std::uint64_t device; // with index, what makes two names one file
    std::uint64_t index;
};

extern const native_char* const standard_input_name;
extern const native_char* const standard_output_name;
// The characters that begin an option in this system's other programs.
extern const native_char* const option_prefixes;

// Ends the process with status 255 on a keyboard break, and lets a write past a file size
// limit fail rather than kill the process.
void install_break_handler();

file standard_input();
file standard_output();
// Each returns false with the system's last error set.
bool open_for_reading(const native_char* name, file& opened);
bool open_for_writing(const native_char* name, file& opened); // created if missing, not truncated
bool status_of(file handle, file_status& status);
bool truncate_to_empty(file handle);
bool close_file(file handle);
void advise_sequential(file handle);

// As read(2) and write(2): a count, or -1 with errno set (EINTR when interrupted).
ssize_t read_some(file handle, unsigned char* buffer, std::size_t size);
ssize_t write_some(file handle, const unsigned char* bytes, std::size_t size);

// "cp866to1251: NAME: reason" on standard error, the reason being the system's text for the
// last error, followed by addition, or the one given.
void report_last_error(const native_char* name, const char* addition = "");
void report(const native_char* name, const char* reason);

} // namespace platform
