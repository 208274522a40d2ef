# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix threads, needed by std::thread).
# JUCE's CMake config and its juceaide helper come from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SOSTRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${SOSTRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SOSTRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${SOSTRA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SOSTRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Static C/C++ runtimes and libraries: the plug-in and the test host are single files that need
# no MinGW DLL (libwinpthread-1.dll, libstdc++-6.dll) and never pick zlib's import library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# Debian installs JUCE's config under the build machine's multiarch folder, which a cross build
# does not search by itself.
if(NOT DEFINED JUCE_DIR)
    file(GLOB SOSTRA_JUCE_CONFIGS /usr/lib/*-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
    if(SOSTRA_JUCE_CONFIGS)
        list(GET SOSTRA_JUCE_CONFIGS 0 SOSTRA_JUCE_CONFIG)
        get_filename_component(JUCE_DIR "${SOSTRA_JUCE_CONFIG}" DIRECTORY)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "JUCE's CMake config folder")
    endif()
endif()
