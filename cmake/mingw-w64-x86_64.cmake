# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
# Tests run under Wine: ctest starts each .exe through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_velmora_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_velmora_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_velmora_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_velmora_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_velmora_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The executables must run without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 keeps its loader in the Wine library folder, off the PATH.
find_program(VELMORA_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT VELMORA_WINE)
    find_program(VELMORA_WINE NAMES wine64 wine)
endif()
if(VELMORA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
endif()
