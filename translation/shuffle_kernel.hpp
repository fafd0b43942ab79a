// The x86 kernels share one algorithm and differ only in vector width. Each includes this
// file with its own target flags and its own operations type, which lives in an anonymous
// namespace so that no instance compiled for one instruction set can stand in for another.
#pragma once

#include "kernels.hpp"

#include <array>
#include <cstddef>

namespace cp866to1251 {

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

// Operations provides: vector, width, load, store, nibble_table, splat, lookup (by the low
// nibble; 0 where the index has its top bit set), select (the mask's top bit picks the first
// value), any_top_bit, shift_right_4 (within 16-bit lanes), bit_and, bit_or, bit_xor,
// unsigned_max.
template <class Operations>
inline void translate_by_shuffles(const unsigned char* input_bytes, unsigned char* output_bytes, std::size_t count)
{
    using O = Operations;
    // Taken at compile time: a call here would be compiled with this file's target flags.
    constexpr const unsigned char* row_delta_entries = row_deltas.data();
    constexpr const unsigned char* row_bit_entries = row_bits.data();
    constexpr const unsigned char* first_column_entries = columns_with_first_symbol.data();
    constexpr const unsigned char* second_column_entries = columns_with_second_symbol.data();
    constexpr const unsigned char* first_symbol_entries = first_symbols.data();
    constexpr const unsigned char* second_symbol_entries = second_symbols.data();
    const auto delta_by_row = O::nibble_table(row_delta_entries);
    const auto bit_by_row = O::nibble_table(row_bit_entries);
    const auto first_by_column = O::nibble_table(first_column_entries);
    const auto second_by_column = O::nibble_table(second_column_entries);
    const auto first_symbol = O::nibble_table(first_symbol_entries);
    const auto second_symbol = O::nibble_table(second_symbol_entries);
    const auto low_nibble = O::splat(0x0F);
    const auto blank = O::splat(' ');

    auto symbols = [&](auto input, auto row, auto delta) {
        const auto column = O::bit_and(input, low_nibble);
        const auto row_bit = O::lookup(bit_by_row, row);
        const auto first_bit = O::bit_and(O::lookup(first_by_column, column), row_bit);
        const auto second_bit = O::bit_and(O::lookup(second_by_column, column), row_bit);
        const auto symbol = O::unsigned_max(
            O::bit_or(O::lookup(first_symbol, first_bit), O::lookup(second_symbol, second_bit)), blank);
        return O::select(delta, symbol, O::bit_xor(input, delta));
    };

    // Text is mostly letters and ASCII, which need only the row's delta. Testing a few vectors
    // at once for symbol rows keeps the branch predictable across a table's mix of both.
    constexpr std::size_t vectors_per_step = 2;
    std::size_t done = 0;
    for (; count - done >= vectors_per_step * O::width; done += vectors_per_step * O::width) {
        typename O::vector input[vectors_per_step], row[vectors_per_step], delta[vectors_per_step];
        auto any_symbol_row = O::splat(0);
        for (std::size_t k = 0; k < vectors_per_step; ++k) {
            input[k] = O::load(input_bytes + done + k * O::width);
            row[k] = O::bit_and(O::shift_right_4(input[k]), low_nibble);
            delta[k] = O::lookup(delta_by_row, row[k]);
            any_symbol_row = O::bit_or(any_symbol_row, delta[k]);
        }
        if (!O::any_top_bit(any_symbol_row)) {
            for (std::size_t k = 0; k < vectors_per_step; ++k)
                O::store(output_bytes + done + k * O::width, O::bit_xor(input[k], delta[k]));
        } else {
            for (std::size_t k = 0; k < vectors_per_step; ++k)
                O::store(output_bytes + done + k * O::width, symbols(input[k], row[k], delta[k]));
        }
    }
    for (; count - done >= O::width; done += O::width) {
        const auto input = O::load(input_bytes + done);
        const auto row = O::bit_and(O::shift_right_4(input), low_nibble);
        O::store(output_bytes + done, symbols(input, row, O::lookup(delta_by_row, row)));
    }
    translate_block_scalar(input_bytes + done, output_bytes + done, count - done);
}

} // namespace cp866to1251
