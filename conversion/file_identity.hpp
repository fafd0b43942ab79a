#pragma once

#include "platform.hpp"

// Whether two open files are one regular file, which the run must not write while reading it.
// Devices, pipes and terminals may well be both ends (/dev/null, a socket).
inline bool same_regular_file(const platform::file_status& first, const platform::file_status& second)
{
    return first.kind == platform::file_status::regular && second.kind == platform::file_status::regular &&
           first.device == second.device && first.index == second.index;
}
