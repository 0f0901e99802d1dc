# Whether the libretro core is built: by default wherever the frontend's API
# header (Debian: retroarch-dev's libretro-common/libretro.h) is found. Read
# before any library is defined, since the core is a shared library and
# every library linked into it must then be position-independent.
find_path(PORUTANGA_LIBRETRO_INCLUDE libretro.h PATH_SUFFIXES libretro-common)
if(PORUTANGA_LIBRETRO_INCLUDE AND NOT EMSCRIPTEN)
  set(libretro_default ON)
else()
  set(libretro_default OFF)
endif()
option(PORUTANGA_LIBRETRO "Build the libretro core (porutanga_libretro.so)" ${libretro_default})
if(PORUTANGA_LIBRETRO)
  if(NOT PORUTANGA_LIBRETRO_INCLUDE)
    message(FATAL_ERROR "PORUTANGA_LIBRETRO needs libretro.h (Debian: apt-get install retroarch-dev)")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Position-independent code would otherwise let every call between our
  # own functions be interposed, and so keep GCC from inlining them; the
  # executable would pay for the core's being a shared library.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-semantic-interposition)
  endif()
endif()
