# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX threads variant: the win32
# variant has no std::mutex or std::thread). The programs are linked statically, so that they
# need no runtime DLLs beside them. Tests run under Wine (see scripts/build-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVANE_MINGW_TRIPLET}-windres)

# Libraries and packages come from the mingw tree (and from prefixes given with
# CMAKE_PREFIX_PATH, such as the GoogleTest built for this target); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine in a prefix of the build tree; the build script creates the
# prefix and keeps a wine server running while the tests run.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(MORVANE_WINE wine)
    if(MORVANE_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all ${MORVANE_WINE})
    endif()
endif()
