# The host build: the same launch logic over POSIX, its unit tests, and the Windows suites under Wine.
include(CTest)

set(VESK_JNI_INCLUDE_DIRS "${VESK_JDK_HOME}/include" "${VESK_JDK_HOME}/include/linux")

option(VESK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VESK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

option(VESK_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VESK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(VESK_STATIC_TOOL "Link vesk-pack fully static: the C library and the cipher library" OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)

# Everything built here is the product or a host test of it: all of it takes the strict warnings.
add_compile_options(${VESK_STRICT_WARNINGS})
add_subdirectory(src)
add_subdirectory(bench)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
if(VESK_FUZZ)
  enable_testing()
  add_subdirectory(tests/fuzz)
endif()
