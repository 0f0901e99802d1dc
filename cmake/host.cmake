# The hosts: headless runner, render, window (SDL2), terminal.
include(cmake/font.cmake OPTIONAL)

file(GLOB_RECURSE HOST_SOURCES CONFIGURE_DEPENDS
  src/host/cli/*.cpp src/host/run/*.cpp src/host/headless/*.cpp src/host/render/*.cpp
  src/host/common/*.cpp src/host/terminal/*.cpp src/host/audio/*.cpp)
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
  pkg_check_modules(PNG IMPORTED_TARGET libpng)
endif()
if(SDL2_FOUND)
  file(GLOB_RECURSE WINDOW_SOURCES CONFIGURE_DEPENDS src/host/window/*.cpp)
  list(APPEND HOST_SOURCES ${WINDOW_SOURCES})
endif()

add_library(porutanga_host STATIC ${HOST_SOURCES})
# The picture's per-dot loops run for every frame the cave scrolls; at -O3
# the compiler widens them to vector instructions.
set_source_files_properties(src/host/render/scale.cpp src/host/render/render.cpp
  PROPERTIES COMPILE_OPTIONS "-O3")
target_include_directories(porutanga_host PUBLIC src)
target_link_libraries(porutanga_host PUBLIC pc98_machine)
target_compile_options(porutanga_host PRIVATE ${PORUTANGA_WARNINGS})
target_compile_definitions(porutanga_host PUBLIC PORUTANGA_VERSION="${PROJECT_VERSION}")
if(TARGET porutanga_font)
  target_link_libraries(porutanga_host PUBLIC porutanga_font)
endif()
if(SDL2_FOUND AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # SDL is opened when the window or the sound first needs it
  # (src/host/sdl), so that the other runs start without it: only its
  # headers here.
  target_sources(porutanga_host PRIVATE src/host/sdl/sdl_library.cpp)
  target_include_directories(porutanga_host SYSTEM PUBLIC ${SDL2_INCLUDE_DIRS})
  target_compile_options(porutanga_host PUBLIC ${SDL2_CFLAGS_OTHER})
  target_link_libraries(porutanga_host PUBLIC ${CMAKE_DL_LIBS})
  target_compile_definitions(porutanga_host PUBLIC PORUTANGA_HAVE_SDL=1 PORUTANGA_HAVE_WINDOW=1)
elseif(SDL2_FOUND)
  target_link_libraries(porutanga_host PUBLIC PkgConfig::SDL2)
  target_compile_definitions(porutanga_host PUBLIC PORUTANGA_HAVE_SDL=1 PORUTANGA_HAVE_WINDOW=1)
endif()
if(PNG_FOUND)
  target_link_libraries(porutanga_host PUBLIC PkgConfig::PNG)
  target_compile_definitions(porutanga_host PUBLIC PORUTANGA_HAVE_PNG=1)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/src/main.cpp)
  add_executable(porutanga src/main.cpp)
  target_link_libraries(porutanga PRIVATE porutanga_host porutanga_program)
  target_compile_options(porutanga PRIVATE ${PORUTANGA_WARNINGS})
endif()
