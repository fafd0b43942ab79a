// The copy at the heart of the run, apart from the descriptors so that it can be driven by
// readers and writers that misbehave on purpose.
#pragma once

#include "translation.hpp"

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// After a failure, errno still holds the failed call's error.
enum class copy_outcome { finished, read_failed, write_failed };

// Reads a block with read_some(buffer, size) and writes it translated with write_some(bytes,
// size), both answering as read(2) and write(2) do, until read_some reports the end. Whatever
// one read returns goes out before the next read, so a pipe or a terminal sees each piece as
// soon as it arrives. Short writes are finished; calls cut short by a signal are repeated.
template <class Read, class Write>
copy_outcome copy_translated(Read read_some, Write write_some, unsigned char* block, std::size_t block_size)
{
    for (;;) {
        const ssize_t count = read_some(block, block_size);
        if (count == 0)
            return copy_outcome::finished;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return copy_outcome::read_failed;
        }
        cp866to1251::translate_block(block, static_cast<std::size_t>(count));
        for (std::size_t done = 0; done < static_cast<std::size_t>(count);) {
            const ssize_t written = write_some(block + done, static_cast<std::size_t>(count) - done);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return copy_outcome::write_failed;
            }
            done += static_cast<std::size_t>(written);
        }
    }
}
