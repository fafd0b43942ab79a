// What the page calls: one block of the module's memory, which the page fills with CP866 bytes
// and translate() turns into Windows-1251 in place; count_blanked() first counts the bytes the
// table makes blanks, for the page to name them.
#include "translation.hpp"

#include <cstddef>
#include <cstdint>

namespace {

// Large enough that the call into the module costs nothing beside the copying around it.
constexpr std::size_t block_size = 1 << 20;
alignas(16) unsigned char block[block_size];

// Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space, 0xF2-0xFF: the symbols the table has no
// place for.
constexpr unsigned first_blanked = 0xF2;
std::uint32_t blanked[0x100 - first_blanked];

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

[[clang::export_name("blanked_address")]] std::uint32_t* blanked_address()
{
    return blanked;
}

// Adds the first count bytes of the block to the counts of each byte from 0xF2, until
// reset_blanked().
[[clang::export_name("count_blanked")]] void count_blanked(std::size_t count)
{
    for (std::size_t index = 0; index < count && index < block_size; ++index)
        if (block[index] >= first_blanked)
            ++blanked[block[index] - first_blanked];
}

[[clang::export_name("reset_blanked")]] void reset_blanked()
{
    for (auto& count : blanked)
        count = 0;
}

// Translates count bytes from offset; a range that does not fit in the block is cut to fit.
[[clang::export_name("translate")]] void translate(std::size_t offset, std::size_t count)
{
    if (offset > block_size)
        return;
    cp866to1251::translate_block(block + offset, count < block_size - offset ? count : block_size - offset);
}

}
