// What the page calls: one block of the module's memory, which the page fills with CP866 bytes
// and translate() turns into Windows-1251 in place.
#include "translation.hpp"

#include <cstddef>

namespace {

// Large enough that the call into the module costs nothing beside the copying around it.
constexpr std::size_t block_size = 1 << 20;
alignas(16) unsigned char block[block_size];

} // namespace

extern "C" {

[[clang::export_name("block_address")]] unsigned char* block_address()
{
    return block;
}

[[clang::export_name("block_size")]] std::size_t block_capacity()
{
    return block_size;
}

// Translates count bytes from offset; a range that does not fit in the block is cut to fit.
[[clang::export_name("translate")]] void translate(std::size_t offset, std::size_t count)
{
    if (offset > block_size)
        return;
    cp866to1251::translate_block(block + offset, count < block_size - offset ? count : block_size - offset);
}

}
