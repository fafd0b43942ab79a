// What the page calls: one block of the module's memory, which the page fills with CP866 bytes
// and translate() turns into Windows-1251 in place; count_blanked() first counts the bytes the
// table makes blanks, for the page to name them.
#include "translation.hpp"

#include <cstddef>
#include <cstdint>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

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
    count = count < block_size ? count : block_size;
    std::size_t index = 0;
#ifdef __wasm_simd128__
    // Text has few of them: sixteen bytes at a time are passed over where none is there.
    const v128_t below = wasm_u8x16_splat(first_blanked - 1);
    for (; index + 16 <= count; index += 16) {
        if (!wasm_v128_any_true(wasm_u8x16_gt(wasm_v128_load(block + index), below)))
            continue;
        for (std::size_t at = index; at < index + 16; ++at)
            if (block[at] >= first_blanked)
                ++blanked[block[at] - first_blanked];
    }
#endif
    for (; index < count; ++index)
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
