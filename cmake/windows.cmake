# The product: a 32-bit GUI executable that needs no DLL beyond the system's.
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
add_compile_options(-municode -ffunction-sections -fdata-sections)
add_link_options(-municode -static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE "-s")
# Link-time optimisation takes about a fifth off the image: the launch logic is many small
# functions over one string type, and only the linker sees which of them are called once. Split
# into several partitions, MinGW GCC 12 stops with an internal error (binds_to_current_def_p) on
# ordinary code; in one partition, which is all a program this small needs, it does not. The
# product's targets and the test tools linked with its logic take it; the stand-ins do not.
include(CheckIPOSupported)
check_ipo_supported(RESULT VESK_IPO_SUPPORTED LANGUAGES C CXX)
set(VESK_IPO_LINK_OPTIONS $<$<CONFIG:Release>:-flto-partition=one>)

set(VESK_JNI_INCLUDE_DIRS "${VESK_JDK_HOME}/include" "${CMAKE_SOURCE_DIR}/src/jvm/win32")

# The Wine suites' programs and stand-in libraries: built by the host build for its tests (the
# stand-ins need the other architecture's compiler too), never part of a plain product build.
option(VESK_WINDOWS_TEST_TOOLS "Also build the Wine suites' tools and stand-ins" OFF)

add_subdirectory(src)
if(VESK_WINDOWS_TEST_TOOLS)
  add_subdirectory(tests/wine/tools)
  add_subdirectory(tests/standins)
  # The floor the Wine startup benchmark measures the launcher against (bench/wine_startup.py).
  add_executable(wine_embedder WIN32 bench/wine_embedder.c)
  target_include_directories(wine_embedder PRIVATE ${VESK_JNI_INCLUDE_DIRS})
  set_target_properties(wine_embedder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_subdirectory(bench/splash) # the splash benchmark's programs
endif()
