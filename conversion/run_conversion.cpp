#include "run_conversion.hpp"

#include "copy_loop.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int exit_failure = 1;
constexpr int exit_keyboard_break = 255;

// 128 KiB blocks copy files fastest here; a pipe holds 64 KiB, and a larger write into it
// would only wait for the reader halfway.
constexpr std::size_t file_block_size = 128 * 1024;
constexpr std::size_t pipe_block_size = 64 * 1024;
alignas(64) unsigned char block[file_block_size];

struct stream {
    int descriptor;
    const char* name; // as the user wrote it, for messages
};

// "cp866to1251: NAME: reason" in one write, so lines from parallel runs do not interleave.
int report(const char* name, const char* reason)
{
    auto piece = [](const char* text) { return iovec{const_cast<char*>(text), std::strlen(text)}; };
    const iovec message[] = {piece("cp866to1251: "), piece(name), piece(": "), piece(reason), piece("\n")};
    [[maybe_unused]] ssize_t ignored = writev(STDERR_FILENO, message, 5);
    return exit_failure;
}

int report_errno(const char* name)
{
    return report(name, std::strerror(errno));
}

void end_on_keyboard_break(int)
{
    _exit(exit_keyboard_break);
}

void install_signal_handlers()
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
    // Past a file size limit the write should fail with EFBIG and be reported, not kill us.
    signal(SIGXFSZ, SIG_IGN);
}

// Keeps named files off descriptors 0-2: with a standard stream closed, open() would hand its
// number to a named file, and the run would then read or write the wrong file under its name.
int open_named(const char* name, int flags)
{
    int descriptor = open(name, flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 && descriptor <= STDERR_FILENO) {
        int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        int saved_errno = errno;
        close(descriptor);
        errno = saved_errno;
        descriptor = moved;
    }
    return descriptor;
}

bool same_regular_file(const struct stat& first, const struct stat& second)
{
    return S_ISREG(first.st_mode) && S_ISREG(second.st_mode) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

int run_conversion(std::span<char* const> arguments)
{
    install_signal_handlers();

    const char* input_name = arguments.size() > 0 ? arguments[0] : "";
    const char* output_name = arguments.size() > 1 ? arguments[1] : "";
    const bool input_is_named = input_name[0] != '\0';
    const bool output_is_named = output_name[0] != '\0';

    stream input{STDIN_FILENO, "standard input"};
    if (input_is_named) {
        input = {open_named(input_name, O_RDONLY), input_name};
        if (input.descriptor < 0)
            return report_errno(input_name);
    }
    struct stat input_status {};
    if (fstat(input.descriptor, &input_status) != 0)
        return report_errno(input.name);
    if (S_ISDIR(input_status.st_mode))
        return report(input.name, std::strerror(EISDIR));
    if (S_ISREG(input_status.st_mode))
        posix_fadvise(input.descriptor, 0, 0, POSIX_FADV_SEQUENTIAL); // only advice: its result does not matter

    // Opened without O_TRUNC: the output may turn out to be the input, which must survive.
    // It is truncated below, once it is known to be another file.
    stream output{STDOUT_FILENO, "standard output"};
    if (output_is_named) {
        output = {open_named(output_name, O_WRONLY | O_CREAT), output_name};
        if (output.descriptor < 0)
            return report_errno(output_name);
    }
    struct stat output_status {};
    if (fstat(output.descriptor, &output_status) != 0)
        return report_errno(output.name);
    if (same_regular_file(input_status, output_status))
        return report(output.name, "input and output are the same file");
    // Truncating an already empty file is not a no-op on every file system: ext4 takes it as a
    // file being replaced and flushes it all to disk on close.
    if (output_is_named && S_ISREG(output_status.st_mode) && output_status.st_size > 0 &&
        ftruncate(output.descriptor, 0) != 0)
        return report_errno(output.name);

    const std::size_t block_size = S_ISFIFO(output_status.st_mode) ? pipe_block_size : file_block_size;
    const auto outcome = copy_translated(
        [&](unsigned char* buffer, std::size_t size) { return read(input.descriptor, buffer, size); },
        [&](const unsigned char* bytes, std::size_t size) { return write(output.descriptor, bytes, size); },
        block, block_size);
    if (outcome.how != copy_outcome::finished)
        return report(outcome.how == copy_outcome::read_failed ? input.name : output.name,
                      std::strerror(outcome.error));
    if (close(output.descriptor) != 0)
        return report_errno(output.name);
    return 0;
}
