# Cross builds through zig's bundled clang, which brings musl and the macOS headers and libraries
# with it, so no SDK or sysroot is needed. Included by a toolchain file that sets
# CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR and ZIG_TARGET.
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig-c++)
set(CMAKE_CXX_COMPILER_TARGET ${ZIG_TARGET})
set(CMAKE_AR ${CMAKE_CURRENT_LIST_DIR}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CMAKE_CURRENT_LIST_DIR}/zig-ranlib CACHE FILEPATH "")
# The target's baseline CPU, not this machine's: the kernels pick the wider instruction sets at
# run time.
set(CMAKE_CXX_FLAGS_INIT -mcpu=baseline)
set(CMAKE_EXE_LINKER_FLAGS_INIT -s)
