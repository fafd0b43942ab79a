#include "kernels.hpp"

#include <atomic>
#include <iterator>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace cp866to1251 {

void translate_block_scalar(const unsigned char* input, unsigned char* output, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        output[i] = translate_byte(input[i]);
}

namespace {

[[maybe_unused]] bool runs_anywhere()
{
    return true;
}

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

struct candidate {
    kernel entry;
    bool (*runs_here)();
};

// The kernels this build has, fastest first.
constexpr candidate candidates[] = {
#if defined(__x86_64__)
    {{"avx2", translate_block_avx2}, cpu_has_avx2},
    {{"sse4.1", translate_block_sse41}, cpu_has_sse41},
#elif defined(__aarch64__)
    {{"neon", translate_block_neon}, runs_anywhere},
#elif defined(__wasm_simd128__)
    // WebAssembly has no feature query: a page loads this build only where SIMD validates.
    {{"simd128", translate_block_simd128}, runs_anywhere},
#endif
    {{"scalar", translate_block_scalar}, runs_anywhere},
};
static_assert(std::size(candidates) <= kernel_list::capacity, "the kernel list has no room for every kernel");

void choose_kernel_then_translate(const unsigned char* input, unsigned char* output, std::size_t count);

// Constant-initialised, so that it holds a function to call before any constructor has run: a
// program's own static constructors may translate. The first call replaces it by the fastest
// kernel; threads that race there store the same value, and a kernel needs no other data
// published with it, so relaxed order is enough.
constinit std::atomic<kernel_function> chosen{choose_kernel_then_translate};

void choose_kernel_then_translate(const unsigned char* input, unsigned char* output, std::size_t count)
{
    const kernel_function fastest = supported_kernels().front().translate;
    chosen.store(fastest, std::memory_order_relaxed);
    fastest(input, output, count);
}

} // namespace

kernel_list supported_kernels()
{
    kernel_list list;
    for (const candidate& each : candidates)
        if (each.runs_here())
            list.add(each.entry);
    return list;
}

kernel chosen_kernel()
{
    translate_block(nullptr, 0);
    const kernel_function running = chosen.load(std::memory_order_relaxed);
    kernel found{"unknown", running};
    for (const candidate& each : candidates)
        if (each.entry.translate == running)
            found = each.entry;
    return found;
}

void translate_block(unsigned char* bytes, std::size_t count)
{
    chosen.load(std::memory_order_relaxed)(bytes, bytes, count);
}

} // namespace cp866to1251
