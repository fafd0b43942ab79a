#include "run_conversion.hpp"

#include "copy_loop.hpp"
#include "file_identity.hpp"

namespace {

constexpr int exit_failure = 1;

// 128 KiB blocks copy files fastest here; a pipe holds 64 KiB, and a larger write into it
// would only wait for the reader halfway.
constexpr std::size_t file_block_size = 128 * 1024;
constexpr std::size_t pipe_block_size = 64 * 1024;
alignas(64) unsigned char block[file_block_size];

struct stream {
    platform::file handle;
    const platform::native_char* name; // as the user wrote it, for messages
};

int fail(const platform::native_char* name)
{
    platform::report_last_error(name);
    return exit_failure;
}

int fail(const platform::native_char* name, const char* reason)
{
    platform::report(name, reason);
    return exit_failure;
}

constexpr const char* too_many_arguments = "too many arguments; usage: cp866to1251 [INPUT [OUTPUT]]";
constexpr const char* there_are_no_options =
    " (there are no options; usage: cp866to1251 [INPUT [OUTPUT]], \"\" for standard input)";

// A missing file named like "--help" is someone looking for options, whom the system's reason
// alone would not tell that there are none.
bool looks_like_an_option(const platform::native_char* name)
{
    for (const platform::native_char* prefix = platform::option_prefixes; *prefix != 0; ++prefix)
        if (name[0] == *prefix)
            return true;
    return false;
}

} // namespace

int run_conversion(std::span<platform::native_char* const> arguments)
{
    platform::install_break_handler();

    // A glob that matched three files would convert the first over the second and leave the
    // rest: nothing is opened until the command line can mean only one thing.
    if (arguments.size() > 2)
        return fail(arguments[2], too_many_arguments);

    const platform::native_char* input_name = arguments.size() > 0 ? arguments[0] : nullptr;
    const platform::native_char* output_name = arguments.size() > 1 ? arguments[1] : nullptr;
    const bool input_is_named = input_name && input_name[0] != 0;
    const bool output_is_named = output_name && output_name[0] != 0;

    stream input{platform::standard_input(), platform::standard_input_name};
    if (input_is_named) {
        input.name = input_name;
        if (!platform::open_for_reading(input_name, input.handle)) {
            platform::report_last_error(input_name, looks_like_an_option(input_name) ? there_are_no_options : "");
            return exit_failure;
        }
    }
    platform::file_status input_status{};
    if (!platform::status_of(input.handle, input_status))
        return fail(input.name);
    if (input_status.kind == platform::file_status::directory)
        return fail(input.name, "Is a directory");
    if (input_status.kind == platform::file_status::regular)
        platform::advise_sequential(input.handle);

    // Opened without truncation: the output may turn out to be the input, which must survive.
    // It is truncated below, once it is known to be another file.
    stream output{platform::standard_output(), platform::standard_output_name};
    if (output_is_named) {
        output.name = output_name;
        if (!platform::open_for_writing(output_name, output.handle))
            return fail(output_name);
    }
    platform::file_status output_status{};
    if (!platform::status_of(output.handle, output_status))
        return fail(output.name);
    if (same_regular_file(input_status, output_status))
        return fail(output.name, "input and output are the same file");
    // Truncating an already empty file is not a no-op on every file system: ext4 takes it as a
    // file being replaced and flushes it all to disk on close.
    if (output_is_named && output_status.kind == platform::file_status::regular && output_status.size > 0 &&
        !platform::truncate_to_empty(output.handle))
        return fail(output.name);

    const std::size_t block_size =
        output_status.kind == platform::file_status::pipe ? pipe_block_size : file_block_size;
    const auto outcome = copy_translated(
        [&](unsigned char* buffer, std::size_t size) { return platform::read_some(input.handle, buffer, size); },
        [&](const unsigned char* bytes, std::size_t size) { return platform::write_some(output.handle, bytes, size); },
        block, block_size);
    // The failed call's error is still the last one: nothing ran since.
    if (outcome == copy_outcome::read_failed)
        return fail(input.name);
    if (outcome == copy_outcome::write_failed)
        return fail(output.name);
    if (!platform::close_file(output.handle))
        return fail(output.name);
    return 0;
}
