// Arbitrary bytes at an arbitrary offset through every kernel the CPU runs, in place and into
// another buffer; any difference from the byte table, or a guard byte overwritten, is a crash.
#include "kernels.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace cp866to1251;

namespace {

// Two of the widest vectors (32 bytes), so a whole vector stored just past the block still lands
// inside the guard.
constexpr std::size_t guard_size = 64;
// 0xA5 translates to 0xE5, so a guard byte that a kernel translates by mistake shows as changed.
constexpr unsigned char guard_byte = 0xA5;

struct guarded_buffer {
    std::vector<unsigned char> storage;
    std::size_t start;

    // The offset bytes join the front guard: offset 5 and size 10 give 143 bytes with the block at
    // index 69.
    guarded_buffer(std::size_t offset, std::size_t size)
        : storage(guard_size + offset + size + guard_size, guard_byte), start(guard_size + offset)
    {
    }
    unsigned char* data() { return storage.data() + start; }
    // The size must be the one given to the constructor, or bytes of the block are taken for
    // guards.
    void check_guards(std::size_t size) const
    {
        for (std::size_t i = 0; i < start; ++i)
            if (storage[i] != guard_byte)
                std::abort();
        for (std::size_t i = start + size; i < storage.size(); ++i)
            if (storage[i] != guard_byte)
                std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte sets the offset, so an empty input has none; a single byte still tests a
    // block of length 0.
    if (size == 0)
        return 0;
    const std::size_t offset = data[0] % 64;
    const unsigned char* text = data + 1;
    const std::size_t length = size - 1;

    for (const auto& entry : supported_kernels()) {
        guarded_buffer in_place(offset, length);
        std::memcpy(in_place.data(), text, length);
        entry.translate(in_place.data(), in_place.data(), length);
        in_place.check_guards(length);

        guarded_buffer source(offset, length);
        std::memcpy(source.data(), text, length);
        // The target has no offset of its own, so source and target are mostly aligned
        // differently.
        guarded_buffer target(0, length);
        entry.translate(source.data(), target.data(), length);
        source.check_guards(length);
        target.check_guards(length);

        // Compares with the fuzzer's own bytes, since the in-place buffer no longer holds its
        // input.
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char expected = translate_byte(text[i]);
            if (in_place.data()[i] != expected || target.data()[i] != expected || source.data()[i] != text[i])
                std::abort();
        }
    }
    return 0;
}
