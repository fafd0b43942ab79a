#pragma once

#include "platform.hpp"

#include <span>

// Converts the file named by arguments[0] (standard input when absent or empty) into the file
// named by arguments[1] (standard output likewise). Three or more arguments are refused.
// Returns the exit status: 0 on success, 1 after a reported failure. A keyboard break ends the
// process with 255.
int run_conversion(std::span<platform::native_char* const> arguments);
