# The product: a 32-bit GUI executable that needs no DLL beyond the system's.
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
add_compile_options(-municode -ffunction-sections -fdata-sections)
add_link_options(-municode -static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE "-s")
# No link-time optimisation, though it would take a fifth off the image: MinGW GCC 12 stops with an
# internal error (in binds_to_current_def_p) on ordinary code of ours and of the test stand-ins
# once it takes part, so any change could break the product's build.

set(VESK_JNI_INCLUDE_DIRS "${VESK_JDK_HOME}/include" "${CMAKE_SOURCE_DIR}/src/jvm/win32")

# The Wine suites' programs and stand-in libraries: built by the host build for its tests (the
# stand-ins need the other architecture's compiler too), never part of a plain product build.
option(VESK_WINDOWS_TEST_TOOLS "Also build the Wine suites' tools and stand-ins" OFF)

add_subdirectory(src)
if(VESK_WINDOWS_TEST_TOOLS)
  add_subdirectory(tests/wine/tools)
  add_subdirectory(tests/standins)
endif()
