# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads: JUCE needs std::thread).
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (QUELD_MINGW_TRIPLE x86_64-w64-mingw32)
set (CMAKE_C_COMPILER   ${QUELD_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${QUELD_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER  ${QUELD_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree (and any prefix a caller adds, such as the
# libraries built for Windows by scripts/win-deps.sh). Programs are the build machine's own:
# JUCE's juceaide runs here. Packages may come from the host, so find_package(JUCE) works.
list (APPEND CMAKE_FIND_ROOT_PATH /usr/${QUELD_MINGW_TRIPLE})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Debian installs JUCE's package in the build machine's multiarch folder, which a cross build
# does not search by itself.
if (NOT JUCE_DIR)
    file (GLOB _queld_host_juce LIST_DIRECTORIES true "/usr/lib/*-linux-gnu/cmake/JUCE-*")
    if (_queld_host_juce)
        list (GET _queld_host_juce 0 JUCE_DIR)
    endif ()
endif ()

# No runtime DLLs to ship: libgcc, libstdc++ and winpthread go into each module and program.
set (_queld_static_runtime "-static -static-libgcc -static-libstdc++")
set (CMAKE_EXE_LINKER_FLAGS_INIT    "${_queld_static_runtime}")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "${_queld_static_runtime}")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "${_queld_static_runtime}")

# Windows programs (tests included) run under Wine, in a prefix private to the build tree.
set (CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" "${CMAKE_BINARY_DIR}/wine")
