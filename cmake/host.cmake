# The hosts, one library for each part of src/host, each linking only the
# parts below it (docs/ARCHITECTURE.md draws them; tests/layering.sh checks
# the includes):
#
#   common   key names, text decoding, trace and files     -> machine (seam 2)
#   cli      the command line and --help                   -> common
#   render   the picture, the font, PNG (libpng when first needed) -> common
#   sdl      SDL2, loaded when first needed (Linux)
#   audio    the beeper's sound                            -> common, sdl
#   run      the session and the paced loop every host runs -> cli, common, render, audio
#   headless, terminal, window, web host logic             -> run and the above
#
# The executable (src/main.cpp) hands the program to the hosts.
include(cmake/font.cmake)

find_package(PkgConfig)
# The browser's libraries are emscripten's own, not this computer's.
if(PkgConfig_FOUND AND NOT EMSCRIPTEN)
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
  pkg_check_modules(PNG IMPORTED_TARGET libpng)
endif()

function(porutanga_host_part name)
  cmake_parse_arguments(P "" "" "DIRS;SOURCES;LIBS" ${ARGN})
  set(sources ${P_SOURCES})
  foreach(dir ${P_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${P_LIBS})
  target_compile_options(${name} PRIVATE ${PORUTANGA_WARNINGS})
endfunction()

porutanga_host_part(porutanga_common DIRS common LIBS pc98_machine)
# Code page 932 as this computer's iconv converts it, made at build time
# (src/host/common/cp932_table.hpp): the text is decoded through it without
# the C library's code page module, which the browser's C library lacks.
include(cmake/native-tool.cmake)
porutanga_generator(cp932gen tools/cp932gen/cp932gen.cpp)
set(PORUTANGA_CP932_SOURCE ${CMAKE_BINARY_DIR}/generated/cp932_tables.cpp)
add_custom_command(
  OUTPUT ${PORUTANGA_CP932_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${PORUTANGA_GENERATOR_cp932gen} ${PORUTANGA_CP932_SOURCE}
  DEPENDS ${PORUTANGA_GENERATOR_cp932gen}
  COMMENT "Code page 932 from this computer's iconv"
  VERBATIM)
target_sources(porutanga_common PRIVATE ${PORUTANGA_CP932_SOURCE})

porutanga_host_part(porutanga_cli DIRS cli LIBS porutanga_common)
if(SDL2_FOUND)
  # For --help: the window's keys are listed where there is a window.
  target_compile_definitions(porutanga_cli PRIVATE PORUTANGA_HAVE_WINDOW=1)
endif()

porutanga_host_part(porutanga_render DIRS render LIBS porutanga_common)
# The picture's per-dot loops run for every frame the cave scrolls; at -O3
# the compiler widens them to vector instructions. Only where the build is
# optimised at all: a debug build keeps them steppable.
set_source_files_properties(src/host/render/scale.cpp src/host/render/render.cpp
  src/host/render/stretch.cpp
  PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
target_link_libraries(porutanga_render PUBLIC porutanga_font)
if(PNG_FOUND AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # libpng (and zlib under it) is opened when a picture is first written
  # (src/host/render/png_library.cpp), so that the other runs start without
  # them: only its headers here.
  target_include_directories(porutanga_render SYSTEM PRIVATE ${PNG_INCLUDE_DIRS})
  target_compile_options(porutanga_render PRIVATE ${PNG_CFLAGS_OTHER})
  target_compile_definitions(porutanga_render PRIVATE PORUTANGA_PNG_DLOPEN=1)
  target_link_libraries(porutanga_render PUBLIC ${CMAKE_DL_LIBS})
elseif(PNG_FOUND)
  target_link_libraries(porutanga_render PUBLIC PkgConfig::PNG)
endif()
if(PNG_FOUND)
  target_compile_definitions(porutanga_render PUBLIC PORUTANGA_HAVE_PNG=1)
endif()

# SDL for the sound and the window.
add_library(porutanga_sdl INTERFACE)
if(SDL2_FOUND AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # SDL is opened when the window or the sound first needs it
  # (src/host/sdl), so that the other runs start without it: only its
  # headers here.
  porutanga_host_part(porutanga_sdl_library DIRS sdl)
  target_include_directories(porutanga_sdl_library SYSTEM PUBLIC ${SDL2_INCLUDE_DIRS})
  target_compile_options(porutanga_sdl_library PUBLIC ${SDL2_CFLAGS_OTHER})
  target_link_libraries(porutanga_sdl_library PUBLIC ${CMAKE_DL_LIBS})
  target_link_libraries(porutanga_sdl INTERFACE porutanga_sdl_library)
elseif(SDL2_FOUND)
  target_link_libraries(porutanga_sdl INTERFACE PkgConfig::SDL2)
endif()
if(SDL2_FOUND)
  target_compile_definitions(porutanga_sdl INTERFACE PORUTANGA_HAVE_SDL=1)
endif()

porutanga_host_part(porutanga_audio DIRS audio LIBS porutanga_common porutanga_sdl)

porutanga_host_part(porutanga_run DIRS run
  LIBS porutanga_cli porutanga_common porutanga_render porutanga_audio)
target_compile_definitions(porutanga_run PRIVATE PORUTANGA_VERSION="${PROJECT_VERSION}")

# The browser host's logic, built natively too for its tests; the page's
# side (src/host/web/page_run.cpp, cp932.cpp) is the browser build's.
porutanga_host_part(porutanga_web_host SOURCES ${CMAKE_SOURCE_DIR}/src/host/web/web_host.cpp
  LIBS porutanga_run porutanga_render porutanga_audio)

# The browser build's host is the page (cmake/web.cmake): it takes no more.
if(EMSCRIPTEN)
  return()
endif()

porutanga_host_part(porutanga_headless DIRS headless LIBS porutanga_run porutanga_audio)
porutanga_host_part(porutanga_terminal DIRS terminal LIBS porutanga_run porutanga_audio)
if(SDL2_FOUND)
  porutanga_host_part(porutanga_window DIRS window
    LIBS porutanga_run porutanga_render porutanga_audio porutanga_sdl)
endif()

# Every host part, for the tests, the fuzz targets and the benchmarks.
add_library(porutanga_host INTERFACE)
target_link_libraries(porutanga_host INTERFACE porutanga_headless porutanga_terminal
  porutanga_web_host)
if(TARGET porutanga_window)
  target_link_libraries(porutanga_host INTERFACE porutanga_window)
endif()

add_executable(porutanga src/main.cpp)
target_link_libraries(porutanga PRIVATE porutanga_cli porutanga_headless porutanga_terminal
  porutanga_program)
if(TARGET porutanga_window)
  target_link_libraries(porutanga PRIVATE porutanga_window)
  target_compile_definitions(porutanga PRIVATE PORUTANGA_HAVE_WINDOW=1)
endif()
target_compile_definitions(porutanga PRIVATE PORUTANGA_VERSION="${PROJECT_VERSION}")
target_compile_options(porutanga PRIVATE ${PORUTANGA_WARNINGS})
# The executable carries its own C++ runtime: loading libstdc++ and
# binding its symbols was most of a short headless run's start. Not under
# the sanitizers, whose runtimes stand in for parts of it, and not in a
# distribution's package, whose users get the system's libstdc++ and its
# security updates.
option(PORUTANGA_STATIC_CXX_RUNTIME "Link the C++ runtime into the executable" ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT EMSCRIPTEN
   AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  target_link_options(porutanga PRIVATE LINKER:--as-needed LINKER:-O1)
  if(PORUTANGA_STATIC_CXX_RUNTIME)
    target_link_options(porutanga PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endif()
