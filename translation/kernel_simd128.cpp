#include "kernels.hpp"

#include <wasm_simd128.h>

namespace cp866to1251 {

// A swizzle looks up 16 bytes and gives 0 for an index past 15, so the upper half of the table
// is eight lookups, each of its sixteen bytes offset by its own start: bytes outside a lookup's
// sixteen, ASCII included (the subtraction wraps it past 15), take nothing from it.
void translate_block_simd128(const unsigned char* input_bytes, unsigned char* output_bytes, std::size_t count)
{
    constexpr std::size_t quarters = 8;
    v128_t rows[quarters];
    v128_t starts[quarters];
    for (std::size_t row = 0; row < quarters; ++row) {
        rows[row] = wasm_v128_load(translation_table.data() + 0x80 + 16 * row);
        starts[row] = wasm_i8x16_splat(static_cast<signed char>(0x80 + 16 * row));
    }
    const v128_t ascii_end = wasm_u8x16_splat(0x80);

    std::size_t done = 0;
    for (; count - done >= 16; done += 16) {
        const v128_t input = wasm_v128_load(input_bytes + done);
        v128_t output = wasm_v128_and(input, wasm_u8x16_lt(input, ascii_end));
        for (std::size_t row = 0; row < quarters; ++row)
            output = wasm_v128_or(output, wasm_i8x16_swizzle(rows[row], wasm_i8x16_sub(input, starts[row])));
        wasm_v128_store(output_bytes + done, output);
    }
    translate_block_scalar(input_bytes + done, output_bytes + done, count - done);
}

} // namespace cp866to1251
