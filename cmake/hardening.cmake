# Hardened as Debian builds its own packages, and on every ELF build, so that a user's own build
# is as safe as the package. The sanitizer and fuzz builds go without: they check far more.
option(CP866TO1251_HARDENING "Stack protector, fortified calls, PIE and read-only relocations" ON)
if(CP866TO1251_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32 AND NOT APPLE
   AND NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Fortified calls need the optimiser. A compiler that fortifies by default is overridden, not
  # warned about.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # A flag a target ignores is only a warning, which the build turns into an error.
  set(CMAKE_REQUIRED_FLAGS -Werror)
  check_cxx_compiler_flag(-fstack-clash-protection compiler_takes_stack_clash_protection)
  if(compiler_takes_stack_clash_protection)
    add_compile_options(-fstack-clash-protection)
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    check_cxx_compiler_flag(-fcf-protection compiler_takes_cf_protection)
    if(compiler_takes_cf_protection)
      add_compile_options(-fcf-protection)
    endif()
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    check_cxx_compiler_flag(-mbranch-protection=standard compiler_takes_branch_protection)
    if(compiler_takes_branch_protection)
      add_compile_options(-mbranch-protection=standard)
    endif()
  endif()
  unset(CMAKE_REQUIRED_FLAGS)
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" linker_takes_relro_now)
  if(linker_takes_relro_now)
    add_link_options(LINKER:-z,relro,-z,now)
  endif()
  # A static musl program is loaded at a fixed place; only a dynamic one is built as PIE.
  if(NOT ZIG_TARGET MATCHES musl)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()
