// Every block kernel this CPU runs must give the scalar table's bytes for any content, length
// and alignment. The table itself is checked against the charts in translation_test.cpp.
#include "kernels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace cp866to1251 {

// Names the kernel in test names and failure messages instead of dumping its bytes.
void PrintTo(const kernel& entry, std::ostream* out)
{
    *out << entry.name;
}

} // namespace cp866to1251

namespace {

using namespace cp866to1251;

constexpr std::size_t widest_vector = 32;

std::vector<unsigned char> scalar_translation(const unsigned char* bytes, std::size_t count)
{
    std::vector<unsigned char> expected(bytes, bytes + count);
    for (auto& byte : expected)
        byte = translate_byte(byte);
    return expected;
}

class Kernel : public testing::TestWithParam<kernel> {};

TEST_P(Kernel, EveryValueInEveryLane)
{
    // Rotating the 256 values through a buffer of two widest vectors past them puts each value
    // in each lane of each vector position.
    std::vector<unsigned char> buffer(256 + 2 * widest_vector);
    for (std::size_t rotation = 0; rotation < 256; ++rotation) {
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<unsigned char>(i + rotation);
        const auto expected = scalar_translation(buffer.data(), buffer.size());
        GetParam().translate(buffer.data(), buffer.data(), buffer.size());
        ASSERT_EQ(buffer, expected) << "rotation " << rotation;
    }
}

// Bytes that vector kernels may translate on a shorter path than box drawing and symbols.
unsigned char random_letter_or_ascii(std::mt19937& random)
{
    constexpr unsigned char starts[] = {0x00, 0x80, 0xE0};
    constexpr unsigned char lengths[] = {0x80, 0x30, 0x10};
    const auto range = random() % 3;
    return static_cast<unsigned char>(starts[range] + random() % lengths[range]);
}

TEST_P(Kernel, EveryLengthAndStartOffsetInPlaceAndIntoAnotherBuffer)
{
    // Exact-size heap buffers, so a sanitizer sees any access past either end.
    std::mt19937 random(1251);
    for (const bool letters_only : {false, true})
    for (std::size_t offset = 0; offset < widest_vector; ++offset) {
        for (std::size_t length = 0; length <= 4 * widest_vector + 1; ++length) {
            const std::size_t size = offset + length;
            auto input = std::make_unique<unsigned char[]>(size);
            std::generate_n(input.get(), size, [&] {
                return letters_only ? random_letter_or_ascii(random) : static_cast<unsigned char>(random());
            });
            const std::vector<unsigned char> original(input.get(), input.get() + size);
            const auto expected = scalar_translation(input.get() + offset, length);

            auto output = std::make_unique<unsigned char[]>(length);
            GetParam().translate(input.get() + offset, output.get(), length);
            ASSERT_TRUE(std::equal(original.begin(), original.end(), input.get()))
                << "input changed at offset " << offset << ", length " << length;
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), output.get()))
                << "into another buffer at offset " << offset << ", length " << length;

            GetParam().translate(input.get() + offset, input.get() + offset, length);
            ASSERT_TRUE(std::equal(original.begin(), original.begin() + static_cast<long>(offset), input.get()))
                << "bytes before the block changed at offset " << offset << ", length " << length;
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), input.get() + offset))
                << "in place at offset " << offset << ", length " << length;
        }
    }
}

TEST_P(Kernel, OneSymbolAmongLettersAtEveryPosition)
{
    std::mt19937 random(866);
    std::vector<unsigned char> text(4 * widest_vector + 1);
    for (const int symbol : {0xB3, 0xC4, 0xD3, 0xF0, 0xF1, 0xFC}) {
        for (std::size_t position = 0; position < text.size(); ++position) {
            std::generate(text.begin(), text.end(), [&] { return random_letter_or_ascii(random); });
            text[position] = static_cast<unsigned char>(symbol);
            const auto expected = scalar_translation(text.data(), text.size());
            GetParam().translate(text.data(), text.data(), text.size());
            ASSERT_EQ(text, expected) << "symbol 0x" << std::hex << symbol << " at " << std::dec << position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Supported, Kernel, testing::ValuesIn(supported_kernels()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// What the fastest kernel should be, told apart from the program's own CPU detection. On Linux
// the kernel lists a feature among the flags in /proc/cpuinfo only when both the CPU has it and
// the OS saves its registers.
// Under an emulated CPU (qemu-x86_64 -cpu MODEL), /proc/cpuinfo still tells of the host's, so
// the caller names the kernel that the model calls for.
std::string fastest_kernel_for_this_machine()
{
    if (const char* expected = std::getenv("CP866TO1251_EXPECTED_KERNEL"))
        return expected;
#if defined(__aarch64__)
    return "neon";
#elif defined(__x86_64__) && defined(__linux__)
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags{std::istream_iterator<std::string>(words), {}};
        return flags.count("avx2") ? "avx2" : flags.count("sse4_1") ? "sse4.1" : "scalar";
    }
    return "";
#else
    return "";
#endif
}

TEST(KernelChoice, TranslateBlockRunsTheFastestKernelTheMachineSupports)
{
    EXPECT_STREQ(supported_kernels().back().name, "scalar");
    EXPECT_STREQ(supported_kernels().front().name, chosen_kernel().name);
    const std::string expected = fastest_kernel_for_this_machine();
    if (expected.empty())
        GTEST_SKIP() << "no independent source of this machine's CPU features";
    EXPECT_EQ(chosen_kernel().name, expected);
}

} // namespace
