# One target carries the project's warning set; every project target links it.
add_library(quorvelin_warnings INTERFACE)
if(MSVC)
  target_compile_options(quorvelin_warnings INTERFACE /W4 /permissive-)
  if(quorvelin_WARNINGS_AS_ERRORS)
    target_compile_options(quorvelin_warnings INTERFACE /WX)
  endif()
  return()
endif()
target_compile_options(quorvelin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
  -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2
  -Wimplicit-fallthrough)
if(quorvelin_WARNINGS_AS_ERRORS)
  target_compile_options(quorvelin_warnings INTERFACE -Werror)
endif()
# GCC 12 reports false -Wrestrict warnings inside std::string's operator+ at -O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quorvelin_warnings INTERFACE -Wno-restrict)
endif()
