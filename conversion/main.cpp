#include "run_conversion.hpp"

int main(int argc, char** argv)
{
    // argc may be 0 when the caller passes an empty argument list to exec.
    return run_conversion(std::span<char* const>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0));
}
