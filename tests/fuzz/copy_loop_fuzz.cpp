// The run's copy loop over a reader that hands out the input in arbitrary pieces, with
// interruptions, and a writer that takes arbitrary short writes: the output must be exactly
// the table applied to the input.
#include "copy_loop.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace cp866to1251;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t block_size = provider.ConsumeIntegralInRange<std::size_t>(1, 4096);
    const std::vector<std::uint8_t> read_pieces = provider.ConsumeBytes<std::uint8_t>(provider.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::vector<std::uint8_t> write_pieces = provider.ConsumeBytes<std::uint8_t>(provider.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::vector<std::uint8_t> input = provider.ConsumeRemainingBytes<std::uint8_t>();

    // A piece of 0 stands for a call interrupted by a signal before it moved a byte; the call
    // after an interruption always moves some, as the signal has been handled by then.
    std::size_t read_position = 0, read_call = 0, write_call = 0;
    bool read_interrupted = false, write_interrupted = false;
    auto read_some = [&](unsigned char* buffer, std::size_t wanted) -> ssize_t {
        if (wanted == 0 || wanted > block_size)
            std::abort();
        const std::size_t piece = read_pieces.empty() ? wanted : read_pieces[read_call++ % read_pieces.size()];
        if (piece == 0 && !read_interrupted && read_position < input.size()) {
            read_interrupted = true;
            errno = EINTR;
            return -1;
        }
        read_interrupted = false;
        const std::size_t count = std::min({piece == 0 ? wanted : piece, wanted, input.size() - read_position});
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(read_position), count, buffer);
        read_position += count;
        return static_cast<ssize_t>(count);
    };
    std::vector<unsigned char> output;
    auto write_some = [&](const unsigned char* bytes, std::size_t count) -> ssize_t {
        if (count == 0)
            std::abort();
        const std::size_t piece = write_pieces.empty() ? count : write_pieces[write_call++ % write_pieces.size()];
        if (piece == 0 && !write_interrupted) {
            write_interrupted = true;
            errno = EINTR;
            return -1;
        }
        write_interrupted = false;
        const std::size_t accepted = std::min(piece == 0 ? count : piece, count);
        output.insert(output.end(), bytes, bytes + accepted);
        return static_cast<ssize_t>(accepted);
    };

    std::vector<unsigned char> block(block_size);
    const copy_outcome outcome = copy_translated(read_some, write_some, block.data(), block.size());

    if (outcome != copy_outcome::finished || output.size() != input.size())
        std::abort();
    for (std::size_t i = 0; i < input.size(); ++i)
        if (output[i] != translate_byte(input[i]))
            std::abort();
    return 0;
}
