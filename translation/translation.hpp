// One fixed mapping from DOS Cyrillic (IBM code page 866) to Windows-1251.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace cp866to1251 {

namespace detail {

using byte_table = std::array<unsigned char, 256>;

constexpr void set_range(byte_table& table, std::size_t first, std::size_t last, unsigned char value)
{
    for (std::size_t byte = first; byte <= last; ++byte)
        table[byte] = value;
}

constexpr void set_each(byte_table& table, std::initializer_list<std::size_t> bytes, unsigned char value)
{
    for (std::size_t byte : bytes)
        table[byte] = value;
}

// The groups below do not overlap, so the order in which they are written does not matter.
constexpr byte_table build_table()
{
    byte_table table{};

    // 0x00-0x7F: ASCII, control bytes included, passes through untouched.
    for (std::size_t byte = 0; byte < 256; ++byte)
        table[byte] = static_cast<unsigned char>(byte);

    // Letters. А-Я and а-п are one run in both pages; р-я are split off in 866.
    for (std::size_t byte = 0x80; byte <= 0xAF; ++byte)
        table[byte] = static_cast<unsigned char>(byte + 0x40);
    for (std::size_t byte = 0xE0; byte <= 0xEF; ++byte)
        table[byte] = static_cast<unsigned char>(byte + 0x10);
    table[0xF0] = 0xA8; // Ё
    table[0xF1] = 0xB8; // ё

    // Windows-1251 has no box drawing. Lines keep their direction; junctions take the direction
    // of their through-line, so a table's columns and rules stay readable.
    set_each(table, {0xB3, 0xBA}, '|');                                     // │ ║
    set_each(table, {0xB4, 0xB5, 0xB6, 0xB9, 0xC3, 0xC6, 0xC7, 0xCC}, '|'); // ┤ ╡ ╢ ╣ ├ ╞ ╟ ╠
    set_each(table, {0xC4, 0xCD}, '_');                                     // ─ ═
    set_each(table, {0xC1, 0xC2, 0xCA, 0xCB, 0xCF, 0xD0, 0xD1, 0xD2}, '_'); // ┴ ┬ ╩ ╦ ╧ ╨ ╤ ╥
    set_each(table, {0xC5, 0xCE, 0xD7, 0xD8}, '|');                         // ┼ ╬ ╫ ╪

    // Corners would otherwise read as letters (0xD3 ╙ as У); they, shades and blocks go blank.
    set_each(table, {0xB7, 0xB8, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0}, ' '); // ╖ ╕ ╗ ╝ ╜ ╛ ┐ └
    set_each(table, {0xC8, 0xC9, 0xD3, 0xD4, 0xD5, 0xD6, 0xD9, 0xDA}, ' '); // ╚ ╔ ╙ ╘ ╒ ╓ ┘ ┌
    set_range(table, 0xB0, 0xB2, ' ');                                      // ░ ▒ ▓
    set_range(table, 0xDB, 0xDF, ' ');                                      // █ ▄ ▌ ▐ ▀

    // 0xF2-0xFF: Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and no-break space, blanked as a whole, even those
    // Windows-1251 has a place for.
    set_range(table, 0xF2, 0xFF, ' ');

    return table;
}

} // namespace detail

inline constexpr detail::byte_table translation_table = detail::build_table();

constexpr unsigned char translate_byte(unsigned char byte)
{
    return translation_table[byte];
}

// Translates count bytes in place, with the fastest kernel this CPU runs. Safe from any thread
// and at any time, a static constructor's included: the kernel is chosen by the first call.
void translate_block(unsigned char* bytes, std::size_t count);

} // namespace cp866to1251
