# The libretro core, the fifth host: porutanga_libretro.so, which RetroArch
# and the other libretro frontends load. Only the C++ standard library
# beside our own layers (the frontend brings its own window, sound and
# input), and only the retro_* functions exported.
if(NOT PORUTANGA_LIBRETRO)
  return()
endif()
find_package(Threads REQUIRED)

set(libretro_dir ${CMAKE_SOURCE_DIR}/src/host/libretro)
porutanga_host_part(porutanga_libretro_host
  SOURCES ${libretro_dir}/handoff.cpp ${libretro_dir}/input.cpp ${libretro_dir}/session.cpp
          ${libretro_dir}/state.cpp
  LIBS porutanga_run porutanga_render porutanga_audio Threads::Threads)
target_include_directories(porutanga_libretro_host SYSTEM PUBLIC ${PORUTANGA_LIBRETRO_INCLUDE})
target_compile_definitions(porutanga_libretro_host PRIVATE PORUTANGA_VERSION="${PROJECT_VERSION}")

add_library(porutanga_libretro SHARED ${CMAKE_SOURCE_DIR}/src/libretro_core.cpp
  ${libretro_dir}/api.cpp)
set_target_properties(porutanga_libretro PROPERTIES PREFIX "" OUTPUT_NAME porutanga_libretro)
target_link_libraries(porutanga_libretro PRIVATE porutanga_libretro_host porutanga_program)
target_compile_options(porutanga_libretro PRIVATE ${PORUTANGA_WARNINGS})
set(libretro_exports ${CMAKE_SOURCE_DIR}/cmake/libretro-exports.map)
# Under the sanitizers their runtime is the executable's, which the core
# finds when it is loaded: not every symbol can be resolved at link time.
string(FIND "${CMAKE_CXX_FLAGS}" "sanitize" libretro_sanitized)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(porutanga_libretro PRIVATE "LINKER:--version-script=${libretro_exports}"
    LINKER:--as-needed)
  if(libretro_sanitized EQUAL -1)
    target_link_options(porutanga_libretro PRIVATE LINKER:-z,defs)
  endif()
  set_target_properties(porutanga_libretro PROPERTIES LINK_DEPENDS ${libretro_exports})
endif()

# Where the frontends look for cores and their descriptions: Debian's
# RetroArch reads /usr/lib/<triplet>/libretro and /usr/share/libretro/info.
include(GNUInstallDirs)
set(PORUTANGA_LIBRETRO_DIR ${CMAKE_INSTALL_LIBDIR}/libretro CACHE STRING
    "Where the libretro core goes, relative to the prefix")
set(PORUTANGA_LIBRETRO_INFO_DIR ${CMAKE_INSTALL_DATADIR}/libretro/info CACHE STRING
    "Where the core's .info file goes, relative to the prefix")
configure_file(data/porutanga_libretro.info.in ${CMAKE_BINARY_DIR}/porutanga_libretro.info @ONLY)
install(TARGETS porutanga_libretro LIBRARY DESTINATION ${PORUTANGA_LIBRETRO_DIR}
  COMPONENT libretro)
install(FILES ${CMAKE_BINARY_DIR}/porutanga_libretro.info DESTINATION ${PORUTANGA_LIBRETRO_INFO_DIR}
  COMPONENT libretro)

# The tests' own frontend (tests/libretro): the core loaded as a frontend
# loads it, with the picture and the sound written as the headless runner
# writes them, to compare the two.
if(PORUTANGA_TESTS AND PNG_FOUND)
  add_executable(porutanga_libretro_frontend ${CMAKE_SOURCE_DIR}/tests/libretro/frontend.cpp)
  target_include_directories(porutanga_libretro_frontend PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_include_directories(porutanga_libretro_frontend SYSTEM PRIVATE ${PORUTANGA_LIBRETRO_INCLUDE})
  target_link_libraries(porutanga_libretro_frontend PRIVATE porutanga_render porutanga_audio
    PkgConfig::PNG ${CMAKE_DL_LIBS})
  target_compile_options(porutanga_libretro_frontend PRIVATE ${PORUTANGA_WARNINGS})
  add_dependencies(porutanga_libretro_frontend porutanga_libretro)
endif()

if(TARGET porutanga_libretro_frontend AND TARGET porutanga)
  foreach(part picture pad states content refusals)
    add_test(NAME libretro.${part}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/libretro/frontend.sh
        $<TARGET_FILE:porutanga_libretro_frontend> $<TARGET_FILE:porutanga_libretro>
        $<TARGET_FILE:porutanga> ${CMAKE_SOURCE_DIR} ${part})
  endforeach()
endif()
# RetroArch itself, where it is installed (77: skipped); not under the
# sanitizers, whose runtime RetroArch does not carry.
if(TARGET porutanga_libretro_frontend AND TARGET porutanga AND libretro_sanitized EQUAL -1)
  add_test(NAME libretro.retroarch
    COMMAND ${CMAKE_SOURCE_DIR}/tests/libretro/retroarch.sh
      $<TARGET_FILE:porutanga_libretro_frontend> $<TARGET_FILE:porutanga_libretro>
      $<TARGET_FILE:porutanga> ${CMAKE_SOURCE_DIR})
  set_tests_properties(libretro.retroarch PROPERTIES SKIP_RETURN_CODE 77)
endif()
