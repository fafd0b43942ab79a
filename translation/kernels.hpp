// The block kernels behind translate_block, one per instruction set. Each translates as many
// whole vectors as fit and hands the rest to the scalar kernel. Input and output are either the
// same buffer or do not overlap.
#pragma once

#include "translation.hpp"

#include <array>
#include <cstddef>
#include <span>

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

// The kernels this CPU can run, fastest first; the scalar kernel is always last.
std::span<const kernel> supported_kernels();

// The kernel translate_block runs: the fastest supported one, chosen once at start.
const kernel& chosen_kernel();

// Lookup tables for the x86 kernels, derived from translation_table so there is one source.
//
// pshufb looks up 16 entries by a nibble, so the kernels split each byte into its row (high
// nibble) and column (low nibble). Every row of the table is of one of two kinds:
// - a letter row or ASCII: output = input XOR one delta for the whole row;
// - a symbol row: output is a blank or one of at most two other bytes per row, by column.
namespace shuffle_detail {

using nibble_table = std::array<unsigned char, 16>;

constexpr unsigned char output(int row, int column)
{
    return translation_table[static_cast<std::size_t>(row << 4 | column)];
}

constexpr bool is_letter_row(int row)
{
    for (int column = 0; column < 16; ++column)
        if ((output(row, column) ^ column) != (output(row, 0) ^ 0))
            return false;
    return true;
}

// The n-th (1 or 2) distinct non-blank output of a symbol row, or 0.
constexpr unsigned char symbol(int row, int n)
{
    unsigned char found[2]{};
    int count = 0;
    for (int column = 0; column < 16; ++column) {
        const unsigned char value = output(row, column);
        if (value != ' ' && value != found[0] && value != found[1] && count < 2)
            found[count++] = value;
    }
    return found[n - 1];
}

constexpr int symbol_row_count_before(int row)
{
    int count = 0;
    for (int earlier = 0; earlier < row; ++earlier)
        count += !is_letter_row(earlier);
    return count;
}

constexpr unsigned char symbol_row_bit(int row)
{
    return is_letter_row(row) ? 0 : static_cast<unsigned char>(1 << symbol_row_count_before(row));
}

// By row: the XOR delta of a letter row, or 0x80 to flag a symbol row.
constexpr nibble_table build_row_deltas()
{
    nibble_table table{};
    for (int row = 0; row < 16; ++row)
        table[static_cast<std::size_t>(row)] =
            is_letter_row(row) ? static_cast<unsigned char>(output(row, 0) ^ (row << 4)) : 0x80;
    return table;
}

constexpr nibble_table build_row_bits()
{
    nibble_table table{};
    for (int row = 0; row < 16; ++row)
        table[static_cast<std::size_t>(row)] = symbol_row_bit(row);
    return table;
}

// By column: the bits of the symbol rows whose output there is their n-th symbol.
constexpr nibble_table build_columns_with_symbol(int n)
{
    nibble_table table{};
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            if (!is_letter_row(row) && output(row, column) == symbol(row, n))
                table[static_cast<std::size_t>(column)] |= symbol_row_bit(row);
    return table;
}

// By a symbol row's bit: its n-th symbol.
constexpr nibble_table build_symbols(int n)
{
    nibble_table table{};
    for (int row = 0; row < 16; ++row)
        if (!is_letter_row(row))
            table[symbol_row_bit(row)] = symbol(row, n);
    return table;
}

constexpr bool fits_the_kernels()
{
    int symbol_rows = 0;
    for (int row = 0; row < 16; ++row) {
        if (is_letter_row(row)) {
            // The delta must leave the flag bit clear.
            if ((build_row_deltas()[static_cast<std::size_t>(row)] & 0x80) != 0)
                return false;
            continue;
        }
        ++symbol_rows;
        for (int column = 0; column < 16; ++column) {
            const unsigned char value = output(row, column);
            if (value != ' ' && value != symbol(row, 1) && value != symbol(row, 2))
                return false;
        }
        // Blanks are filled in by an unsigned maximum with ' '.
        for (int n = 1; n <= 2; ++n)
            if (symbol(row, n) != 0 && symbol(row, n) <= ' ')
                return false;
    }
    // Symbol row bits index a 16-entry table.
    return symbol_rows <= 4;
}

} // namespace shuffle_detail

static_assert(shuffle_detail::fits_the_kernels());

alignas(16) inline constexpr shuffle_detail::nibble_table row_deltas = shuffle_detail::build_row_deltas();
alignas(16) inline constexpr shuffle_detail::nibble_table row_bits = shuffle_detail::build_row_bits();
alignas(16) inline constexpr shuffle_detail::nibble_table columns_with_first_symbol =
    shuffle_detail::build_columns_with_symbol(1);
alignas(16) inline constexpr shuffle_detail::nibble_table columns_with_second_symbol =
    shuffle_detail::build_columns_with_symbol(2);
alignas(16) inline constexpr shuffle_detail::nibble_table first_symbols = shuffle_detail::build_symbols(1);
alignas(16) inline constexpr shuffle_detail::nibble_table second_symbols = shuffle_detail::build_symbols(2);
