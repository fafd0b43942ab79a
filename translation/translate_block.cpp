#include "kernels.hpp"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

void translate_block_scalar(const unsigned char* input, unsigned char* output, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        output[i] = translate_byte(input[i]);
}

namespace {

#if defined(__x86_64__)
bool cpu_has_sse41()
{
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSE4_1);
}

// AVX2 needs the CPU to have it and the OS to save the wider registers on a context switch.
bool cpu_has_avx2()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))
        return false;
    unsigned xcr0_low, xcr0_high;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state)
        return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2);
}
#endif

struct kernel_list {
    kernel entries[4];
    std::size_t count = 0;
    void add(kernel entry) { entries[count++] = entry; }
};

kernel_list find_supported_kernels()
{
    kernel_list list;
#if defined(__x86_64__)
    if (cpu_has_avx2())
        list.add({"avx2", translate_block_avx2});
    if (cpu_has_sse41())
        list.add({"sse4.1", translate_block_sse41});
#elif defined(__aarch64__)
    list.add({"neon", translate_block_neon});
#elif defined(__wasm_simd128__)
    // WebAssembly has no feature query: a page loads this build only where SIMD validates.
    list.add({"simd128", translate_block_simd128});
#endif
    list.add({"scalar", translate_block_scalar});
    return list;
}

// Decided once, before main, so the per-block call pays no check.
const kernel_list supported = find_supported_kernels();
const kernel& chosen = supported.entries[0];

} // namespace

std::span<const kernel> supported_kernels()
{
    return {supported.entries, supported.count};
}

const kernel& chosen_kernel()
{
    return chosen;
}

void translate_block(unsigned char* bytes, std::size_t count)
{
    chosen.translate(bytes, bytes, count);
}
