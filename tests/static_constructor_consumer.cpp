// A program whose own static constructor translates: it runs before any constructor of the
// library linked after it would, so the library must work with none of its own run yet.
#include <cp866to1251/translation.hpp>

#include <cstddef>
#include <cstring>

namespace {

// "Привет, мир! │─┌" in code page 866 and in Windows-1251, written out from the charts.
constexpr unsigned char dos_text[] = {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x2C, 0x20, 0xAC, 0xA8,
                                      0xE0, 0x21, 0x20, 0xB3, 0xC4, 0xDA};
constexpr unsigned char windows_text[] = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0x2C, 0x20, 0xEC, 0xE8,
                                          0xF0, 0x21, 0x20, 0x7C, 0x5F, 0x20};
constexpr std::size_t copies = 8; // long enough for the vector kernels

unsigned char text[copies * sizeof dos_text];

struct translated_at_start {
    translated_at_start()
    {
        for (std::size_t i = 0; i < copies; ++i)
            std::memcpy(text + i * sizeof dos_text, dos_text, sizeof dos_text);
        cp866to1251::translate_block(text, sizeof text);
    }
} at_start;

} // namespace

int main()
{
    for (std::size_t i = 0; i < copies; ++i)
        if (std::memcmp(text + i * sizeof windows_text, windows_text, sizeof windows_text) != 0)
            return 1;
    return 0;
}
