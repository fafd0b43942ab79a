// The block kernels behind translate_block, one per instruction set. Each translates as many
// whole vectors as fit and hands the rest to the scalar kernel. Input and output are either the
// same buffer or do not overlap.
#pragma once

#include "translation.hpp"

#include <array>
#include <cstddef>

namespace cp866to1251 {

using kernel_function = void (*)(const unsigned char* input, unsigned char* output, std::size_t count);

struct kernel {
    const char* name;
    kernel_function translate;
};

void translate_block_scalar(const unsigned char* input, unsigned char* output, std::size_t count);
void translate_block_sse41(const unsigned char* input, unsigned char* output, std::size_t count);
void translate_block_avx2(const unsigned char* input, unsigned char* output, std::size_t count);
void translate_block_neon(const unsigned char* input, unsigned char* output, std::size_t count);
void translate_block_simd128(const unsigned char* input, unsigned char* output, std::size_t count);

// The kernels one CPU runs, fastest first, the scalar kernel last. Its room is checked against
// the kernels a build has, when it is compiled.
class kernel_list {
public:
    using value_type = kernel;
    using const_iterator = const kernel*;
    static constexpr std::size_t capacity = 4;

    void add(kernel entry) { entries[count++] = entry; }
    const kernel* begin() const { return entries.data(); }
    const kernel* end() const { return entries.data() + count; }
    const kernel& front() const { return entries[0]; }
    const kernel& back() const { return entries[count - 1]; }

private:
    std::array<kernel, capacity> entries{};
    std::size_t count = 0;
};

// Asks the CPU on each call: for the tests and the bench, not for every block.
kernel_list supported_kernels();

// The kernel translate_block runs, choosing it if no call has yet.
kernel chosen_kernel();

} // namespace cp866to1251
