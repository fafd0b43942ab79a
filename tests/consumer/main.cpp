// Translates a buffer in place and a single byte with the installed library; exits 0 when both
// give the Windows-1251 bytes.
#include <cp866to1251/translation.hpp>

#include <cstdio>
#include <cstring>

int main()
{
    unsigned char text[] = {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, ' ', 0xB3, 0xC4, 0xDA, '\r', '\n'}; // Привет │─┌
    const unsigned char expected[] = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, ' ', '|', '_', ' ', '\r', '\n'};
    translate_block(text, sizeof text);
    const bool block_ok = std::memcmp(text, expected, sizeof text) == 0;
    const bool byte_ok = translate_byte(0xF0) == 0xA8; // Ё
    std::puts(block_ok && byte_ok ? "translated" : "wrong bytes");
    return block_ok && byte_ok ? 0 : 1;
}
