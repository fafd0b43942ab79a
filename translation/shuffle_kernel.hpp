// The x86 kernels share one algorithm and differ only in vector width. Each includes this
// file with its own target flags and its own operations type, which lives in an anonymous
// namespace so that no instance compiled for one instruction set can stand in for another.
#pragma once

#include "kernels.hpp"

#include <cstddef>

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
