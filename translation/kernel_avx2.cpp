/*
 * Translates a block with AVX2, 32 bytes to a vector. The algorithm is in translate_by_shuffles,
 * which calls the stateless operations here for each load, lookup, blend and store, and passes a
 * tail shorter than one vector to the scalar kernel. It must run only on a CPU with AVX2.
 */
#include "shuffle_kernel.hpp"

#include <immintrin.h>

namespace cp866to1251 {

namespace {

struct avx2_operations {
    using vector = __m256i;
    static constexpr std::size_t width = 32;

    static vector load(const unsigned char* from) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)); }
    static void store(unsigned char* to, vector value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value); }
    // The byte shuffle looks up within each 16-byte lane, so both lanes hold the table.
    static vector nibble_table(const unsigned char* entries)
    {
        // This load needs 16-byte alignment, which the alignas(16) tables give; a table without it
        // could fault.
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(entries)));
    }
    static vector splat(unsigned char value) { return _mm256_set1_epi8(static_cast<char>(value)); }
    static vector lookup(vector table, vector index) { return _mm256_shuffle_epi8(table, index); }
    // The intrinsic takes its second argument where the mask's top bit is set, hence the swapped
    // order.
    static vector select(vector mask, vector if_set, vector if_clear) { return _mm256_blendv_epi8(if_clear, if_set, mask); }
    static bool any_top_bit(vector value) { return _mm256_movemask_epi8(value) != 0; }
    // Bits cross between the bytes of a pair: 0xB341 becomes 0x0B34, so the caller masks with 0x0F
    // to get 4 for 0x41.
    static vector shift_right_4(vector value) { return _mm256_srli_epi16(value, 4); }
    static vector bit_and(vector a, vector b) { return _mm256_and_si256(a, b); }
    static vector bit_or(vector a, vector b) { return _mm256_or_si256(a, b); }
    static vector bit_xor(vector a, vector b) { return _mm256_xor_si256(a, b); }
    static vector unsigned_max(vector a, vector b) { return _mm256_max_epu8(a, b); }
};

} // namespace

void translate_block_avx2(const unsigned char* input, unsigned char* output, std::size_t count)
{
    translate_by_shuffles<avx2_operations>(input, output, count);
}

} // namespace cp866to1251
