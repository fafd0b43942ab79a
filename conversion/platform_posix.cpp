// The platform for Linux and other POSIX systems.
#include "platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

const char* const standard_input_name = "standard input";
const char* const standard_output_name = "standard output";
const char* const option_prefixes = "-";

namespace {

constexpr int exit_keyboard_break = 255;

void end_on_keyboard_break(int)
{
    _exit(exit_keyboard_break);
}

// Keeps named files off descriptors 0-2: with a standard stream closed, open() would hand its
// number to a named file, and the run would then read or write the wrong file under its name.
bool open_named(const char* name, int flags, file& opened)
{
    int descriptor = open(name, flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 && descriptor <= STDERR_FILENO) {
        const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int saved_errno = errno;
        close(descriptor);
        errno = saved_errno;
        descriptor = moved;
    }
    opened = descriptor;
    return descriptor >= 0;
}

int descriptor(file handle)
{
    return static_cast<int>(handle);
}

} // namespace

void install_break_handler()
{
    // A break during the copy leaves the output holding whole translated bytes written so far;
    // there is nothing to clean up, so the handler only sets the status. A caller that runs us
    // with the break ignored (a background job) keeps it ignored.
    struct sigaction action {};
    sigaction(SIGINT, nullptr, &action);
    if (action.sa_handler != SIG_IGN) {
        action.sa_handler = end_on_keyboard_break;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGINT, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

file standard_input()
{
    return STDIN_FILENO;
}

file standard_output()
{
    return STDOUT_FILENO;
}

bool open_for_reading(const char* name, file& opened)
{
    return open_named(name, O_RDONLY, opened);
}

bool open_for_writing(const char* name, file& opened)
{
    return open_named(name, O_WRONLY | O_CREAT, opened);
}

bool status_of(file handle, file_status& status)
{
    struct stat facts {};
    if (fstat(descriptor(handle), &facts) != 0)
        return false;
    status.kind = S_ISREG(facts.st_mode)    ? file_status::regular
                  : S_ISDIR(facts.st_mode)  ? file_status::directory
                  : S_ISFIFO(facts.st_mode) ? file_status::pipe
                                            : file_status::other;
    status.size = static_cast<std::uint64_t>(facts.st_size);
    // dev_t is signed on some systems; any fixed conversion keeps equal devices equal.
    status.device = static_cast<std::uint64_t>(facts.st_dev);
    status.index = static_cast<std::uint64_t>(facts.st_ino);
    return true;
}

bool truncate_to_empty(file handle)
{
    return ftruncate(descriptor(handle), 0) == 0;
}

bool close_file(file handle)
{
    return close(descriptor(handle)) == 0;
}

// Only advice, so its result does not matter, and a system that takes none goes without.
void advise_sequential(file handle)
{
#if defined(POSIX_FADV_SEQUENTIAL)
    posix_fadvise(descriptor(handle), 0, 0, POSIX_FADV_SEQUENTIAL);
#elif defined(F_RDAHEAD)
    fcntl(descriptor(handle), F_RDAHEAD, 1);
#else
    static_cast<void>(handle);
#endif
}

ssize_t read_some(file handle, unsigned char* buffer, std::size_t size)
{
    return read(descriptor(handle), buffer, size);
}

ssize_t write_some(file handle, const unsigned char* bytes, std::size_t size)
{
    return write(descriptor(handle), bytes, size);
}

namespace {

void report_with(const char* name, const char* reason, const char* addition)
{
    // One write, so lines from parallel runs do not interleave.
    auto piece = [](const char* text) { return iovec{const_cast<char*>(text), std::strlen(text)}; };
    const iovec message[] = {piece("cp866to1251: "), piece(name), piece(": "), piece(reason), piece(addition),
                             piece("\n")};
    [[maybe_unused]] const ssize_t ignored = writev(STDERR_FILENO, message, std::size(message));
}

} // namespace

void report(const char* name, const char* reason)
{
    report_with(name, reason, "");
}

void report_last_error(const char* name, const char* addition)
{
    report_with(name, std::strerror(errno), addition);
}

} // namespace platform
