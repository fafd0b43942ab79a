// Expected values come from the published code-page charts: each byte's character in code page
// 866 and that character's place in Windows-1251, not from the table under test.
#include "translation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

using namespace cp866to1251;

namespace {

// Code page 866, bytes 0x80-0xFF, as the chart shows them (0xFF is the no-break space).
constexpr std::u32string_view cp866_upper_half =
    U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    U"абвгдежзийклмноп"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"рстуфхцчшщъыьэюя"
    U"ЁёЄєЇїЎў°∙·√№¤■\u00A0";

// Lines and junctions by the direction of their through-line; crossings count as vertical.
constexpr std::u32string_view to_bar = U"│║┤╡╢╣├╞╟╠┼╬╫╪";
constexpr std::u32string_view to_underscore = U"─═┴┬╩╦╧╨╤╥";
// Some of these, such as Є, ° and №, have places of their own in Windows-1251, yet the translation
// turns them into blanks, so this list decides and not the chart.
constexpr std::u32string_view to_blank = U"░▒▓█▄▌▐▀╖╕╗╝╜╛┐└╚╔╙╘╒╓┘┌ЄєЇїЎў°∙·√№¤■\u00A0";

// Windows-1251 places А-я (U+0410-U+044F) at 0xC0-0xFF, Ё at 0xA8 and ё at 0xB8.
int windows_1251_letter(char32_t letter)
{
    // Both ranges run in the same order without gaps, so the distance from А carries over: р is
    // U+0440, 0x30 past А, and gives 0xF0. Ё and ё lie outside this range and need their own
    // cases.
    if (letter >= U'А' && letter <= U'я')
        return static_cast<int>(letter - U'А') + 0xC0;
    if (letter == U'Ё')
        return 0xA8;
    if (letter == U'ё')
        return 0xB8;
    // No letter has a negative code, so expected_output can tell a letter by its sign.
    return -1;
}

int expected_output(int byte)
{
    if (byte < 0x80)
        return byte;
    // 0x8F gives index 15, which is П. The string must hold all 128 characters for 0xFF to stay in
    // range.
    const char32_t character = cp866_upper_half[static_cast<std::size_t>(byte - 0x80)];
    const bool in_bar = to_bar.find(character) != std::u32string_view::npos;
    const bool in_underscore = to_underscore.find(character) != std::u32string_view::npos;
    const bool in_blank = to_blank.find(character) != std::u32string_view::npos;
    const int letter = windows_1251_letter(character);
    // The four conditions add up as 0 or 1 each. A sum of 0 means a character was left out of the
    // lists, and 2 that it stands in two of them, where the order of the choice below would hide
    // the mistake.
    EXPECT_EQ(in_bar + in_underscore + in_blank + (letter >= 0), 1)
        << "character at 0x" << std::hex << byte << " must be in exactly one class";
    return in_bar ? '|' : in_underscore ? '_' : in_blank ? ' ' : letter;
}

TEST(TranslateByte, EveryByteMatchesTheCharts)
{
    // Fatal, unlike the checks in the loop, because a shorter string would be read past its end
    // there.
    ASSERT_EQ(cp866_upper_half.size(), 128u);
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(translate_byte(static_cast<unsigned char>(byte)), expected_output(byte))
            << "input byte 0x" << std::hex << byte;
}

// These pairs are written out by hand, so they also catch a mistake in the lists or in
// expected_output that the test above would share.
TEST(TranslateByte, HandPickedBytes)
{
    struct case_row {
        unsigned char input;
        unsigned char output;
        const char* what;
    };
    // The rows sit at the edges of ranges and where the code pages clash: 0xD3 is ╙ in code page
    // 866 but У in Windows-1251, so passing it through unchanged would fail.
    constexpr case_row cases[] = {
        {0x00, 0x00, "NUL"},         {0x0A, 0x0A, "LF"},           {0x0D, 0x0D, "CR"},
        {0x1A, 0x1A, "DOS end mark"}, {0x7F, 0x7F, "DEL"},          {0x80, 0xC0, "А"},
        {0x8F, 0xCF, "П"},           {0xAF, 0xEF, "п"},            {0xE0, 0xF0, "р"},
        {0xEF, 0xFF, "я"},           {0xF0, 0xA8, "Ё"},            {0xF1, 0xB8, "ё"},
        {0xB0, 0x20, "░"},           {0xB3, 0x7C, "│"},            {0xB8, 0x20, "╕"},
        {0xB9, 0x7C, "╣"},           {0xBA, 0x7C, "║"},            {0xBB, 0x20, "╗"},
        {0xC4, 0x5F, "─"},           {0xC5, 0x7C, "┼"},            {0xD3, 0x20, "╙, not У"},
        {0xDA, 0x20, "┌"},           {0xDB, 0x20, "█"},            {0xDF, 0x20, "▀"},
        {0xF2, 0x20, "Є"},           {0xFC, 0x20, "№"},            {0xFF, 0x20, "no-break space"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(translate_byte(row.input), row.output) << row.what;
    static_assert(translate_byte(0x8F) == 0xCF, "the table is usable at compile time");
}

// Counts each kind of output without the character lists. The totals add up to 128, so no
// upper-half byte gives anything else: 64 letters from А to я plus Ё and ё make 66.
TEST(TranslateByte, UpperHalfCounts)
{
    int letters = 0, bars = 0, underscores = 0, blanks = 0;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const unsigned char output = translate_byte(static_cast<unsigned char>(byte));
        bars += output == '|';
        underscores += output == '_';
        blanks += output == ' ';
        // The bar, underscore and blank all lie below 0x80, so no output is counted twice.
        letters += output >= 0xC0 || output == 0xA8 || output == 0xB8;
    }
    EXPECT_EQ(letters, 66);
    EXPECT_EQ(bars, 14);
    EXPECT_EQ(underscores, 10);
    EXPECT_EQ(blanks, 38);
}

TEST(TranslateBlock, TranslatesInPlaceAndStaysWithinTheBlock)
{
    constexpr std::size_t guard = 16;
    // The guards hold 0x8F, which translates to 0xCF, so a write or a translation outside the
    // block shows.
    std::vector<unsigned char> buffer(guard + 256 + guard, 0x8F);
    for (int byte = 0; byte < 256; ++byte)
        buffer[guard + static_cast<std::size_t>(byte)] = static_cast<unsigned char>(byte);

    translate_block(buffer.data() + guard, 256);

    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(buffer[guard + static_cast<std::size_t>(byte)], expected_output(byte))
            << "input byte 0x" << std::hex << byte;
    for (std::size_t i = 0; i < guard; ++i) {
        EXPECT_EQ(buffer[i], 0x8F) << "before the block";
        EXPECT_EQ(buffer[guard + 256 + i], 0x8F) << "after the block";
    }
    // The pointer is at a guard byte that would become 0xCF if even one byte were translated.
    translate_block(buffer.data(), 0);
    EXPECT_EQ(buffer[0], 0x8F) << "an empty block changes nothing";
}

// Translated while this file's statics are made, before any of the library's, which is linked
// after it, could have been: a program's own static constructors may translate.
const std::vector<unsigned char> translated_at_start = [] {
    std::vector<unsigned char> bytes(256);
    for (std::size_t byte = 0; byte < bytes.size(); ++byte)
        bytes[byte] = static_cast<unsigned char>(byte);
    translate_block(bytes.data(), bytes.size());
    return bytes;
}();

// Only the comparison happens here; the translation ran when translated_at_start was initialised.
TEST(TranslateBlock, WorksFromAStaticConstructor)
{
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(translated_at_start[static_cast<std::size_t>(byte)], expected_output(byte))
            << "input byte 0x" << std::hex << byte;
}

} // namespace
