#include "kernels.hpp"

#include <arm_neon.h>

namespace cp866to1251 {

// NEON looks up 64 bytes at once, so the upper half of the table is two lookups, straight
// from the scalar table. An index past 63 leaves the byte as it was: subtracting 0x80 sends
// ASCII out of range of both, and 0xC0 splits the upper half between them.
void translate_block_neon(const unsigned char* input_bytes, unsigned char* output_bytes, std::size_t count)
{
    constexpr const unsigned char* upper_half = translation_table.data() + 0x80;
    const uint8x16x4_t rows_8_to_b = vld1q_u8_x4(upper_half);
    const uint8x16x4_t rows_c_to_f = vld1q_u8_x4(upper_half + 0x40);
    const uint8x16_t offset_8 = vdupq_n_u8(0x80);
    const uint8x16_t offset_c = vdupq_n_u8(0xC0);

    std::size_t done = 0;
    for (; count - done >= 16; done += 16) {
        const uint8x16_t input = vld1q_u8(input_bytes + done);
        uint8x16_t output = vqtbx4q_u8(input, rows_8_to_b, vsubq_u8(input, offset_8));
        output = vqtbx4q_u8(output, rows_c_to_f, vsubq_u8(input, offset_c));
        vst1q_u8(output_bytes + done, output);
    }
    translate_block_scalar(input_bytes + done, output_bytes + done, count - done);
}

} // namespace cp866to1251
