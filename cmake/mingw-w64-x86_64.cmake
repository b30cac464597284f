# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need). Programs are linked statically, so that they run without
# the compiler's DLLs, and run under Wine where CMake or CTest have to start them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(quorvelin_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quorvelin_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quorvelin_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${quorvelin_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${quorvelin_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(quorvelin_wine NAMES wine64 wine)
if(quorvelin_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${quorvelin_wine})
endif()
