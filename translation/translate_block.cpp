#include "translation.hpp"

void translate_block(unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = translate_byte(bytes[i]);
}
