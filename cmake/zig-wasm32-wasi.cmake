# WebAssembly for the page, built by zig; its tests run the modules under Node.
set(CMAKE_SYSTEM_NAME Generic) # CMake knows no WASI platform; the target is zig's
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(ZIG_TARGET wasm32-wasi)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
