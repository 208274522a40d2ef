# The libraries Debian's JUCE expects from the system, for a MinGW build: static libpng and
# libjpeg from the prefix made by scripts/build-mingw-deps.sh, and Debian's MinGW zlib.
set(SOSTRA_MINGW_DEPS "${CMAKE_BINARY_DIR}/../mingw-deps/prefix" CACHE PATH
    "Prefix holding static libjpeg and libpng built for MinGW")
get_filename_component(SOSTRA_MINGW_DEPS "${SOSTRA_MINGW_DEPS}" ABSOLUTE)

foreach(file include/jpeglib.h include/png.h lib/libjpeg.a lib/libpng.a)
    if(NOT EXISTS "${SOSTRA_MINGW_DEPS}/${file}")
        message(FATAL_ERROR "${SOSTRA_MINGW_DEPS}/${file} is missing: run scripts/build-mingw-deps.sh first")
    endif()
endforeach()

find_library(SOSTRA_MINGW_ZLIB NAMES libz.a z REQUIRED)

add_library(SostraWindowsLibraries INTERFACE)
target_include_directories(SostraWindowsLibraries SYSTEM INTERFACE "${SOSTRA_MINGW_DEPS}/include")
target_link_libraries(SostraWindowsLibraries INTERFACE
    "${SOSTRA_MINGW_DEPS}/lib/libpng.a"
    "${SOSTRA_MINGW_DEPS}/lib/libjpeg.a"
    "${SOSTRA_MINGW_ZLIB}")

# JUCE has no DirectWrite support under MinGW: text is drawn through GDI.
target_compile_definitions(SostraWindowsLibraries INTERFACE JUCE_USE_DIRECTWRITE=0)
