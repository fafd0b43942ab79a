#include "run_conversion.hpp"

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) // UTF-16 arguments, whatever the console's code page
#else
int main(int argc, char** argv)
#endif
{
    // argc may be 0 when the caller passes an empty argument list to exec.
    const auto arguments = std::span<platform::native_char* const>(argv, static_cast<std::size_t>(argc));
    return run_conversion(arguments.subspan(argc > 0 ? 1 : 0));
}
