/*
 * Translates a block with SSE4.1, 16 bytes to a vector. It supplies translate_by_shuffles with
 * operations on 128-bit vectors, and that template does the splitting into rows and columns and
 * leaves the last bytes, fewer than 16, to the scalar kernel.
 */
#include "shuffle_kernel.hpp"

#include <immintrin.h>

namespace cp866to1251 {

namespace {

struct sse41_operations {
    using vector = __m128i;
    static constexpr std::size_t width = 16;

    static vector load(const unsigned char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); }
    static void store(unsigned char* to, vector value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value); }
    // The vector is a single 16-byte lane, so the table is loaded once and not repeated.
    static vector nibble_table(const unsigned char* entries) { return load(entries); }
    static vector splat(unsigned char value) { return _mm_set1_epi8(static_cast<char>(value)); }
    static vector lookup(vector table, vector index) { return _mm_shuffle_epi8(table, index); }
    // This blend is what needs SSE4.1; the byte shuffle is SSSE3 and the rest SSE2.
    static vector select(vector mask, vector if_set, vector if_clear) { return _mm_blendv_epi8(if_clear, if_set, mask); }
    // Gathers the top bit of each byte, the one that flags a symbol row in the row deltas.
    static bool any_top_bit(vector value) { return _mm_movemask_epi8(value) != 0; }
    static vector shift_right_4(vector value) { return _mm_srli_epi16(value, 4); }
    static vector bit_and(vector a, vector b) { return _mm_and_si128(a, b); }
    static vector bit_or(vector a, vector b) { return _mm_or_si128(a, b); }
    static vector bit_xor(vector a, vector b) { return _mm_xor_si128(a, b); }
    static vector unsigned_max(vector a, vector b) { return _mm_max_epu8(a, b); }
};

} // namespace

void translate_block_sse41(const unsigned char* input, unsigned char* output, std::size_t count)
{
    translate_by_shuffles<sse41_operations>(input, output, count);
}

} // namespace cp866to1251
