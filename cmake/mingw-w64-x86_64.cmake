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
# A Qt for Windows given through CMAKE_PREFIX_PATH must be in the find root too, or the find
# modes below hide it. Its host tools (moc, rcc, uic) are the build machine's Qt of the same
# version.
if(CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
  if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
  endif()
  if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(quorvelin_wine NAMES wine64 wine)
if(quorvelin_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${quorvelin_wine})
endif()
