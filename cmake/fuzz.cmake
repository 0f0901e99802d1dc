# Fuzz targets (tests/fuzz): one executable fuzz_<name> per target.
#
# With -DPORUTANGA_FUZZ=ON and clang each one is a libFuzzer binary; the
# sanitizers and the coverage instrumentation of the code under test come
# from CMAKE_CXX_FLAGS, as scripts/fuzz.sh sets them, so that the libraries
# are built with them too. Otherwise, in the ordinary test build, each one is
# linked with tests/fuzz/replay_corpus.cpp instead: a main() that runs the
# files of its corpus once, a regression test of every input found so far.
option(PORUTANGA_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)

if(PORUTANGA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PORUTANGA_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
endif()
if(PORUTANGA_FUZZ AND NOT CMAKE_CXX_FLAGS MATCHES "fuzzer-no-link")
  message(WARNING "PORUTANGA_FUZZ without -fsanitize=fuzzer-no-link in CMAKE_CXX_FLAGS: "
                  "only the targets' own files are instrumented; scripts/fuzz.sh sets it")
endif()

set(PORUTANGA_FUZZ_TARGETS)

function(porutanga_fuzz_target name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  foreach(lib ${F_LIBS})
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  if(NOT PORUTANGA_FUZZ AND NOT PORUTANGA_TESTS)
    return()
  endif()
  set(sources ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp)
  if(NOT PORUTANGA_FUZZ)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_corpus.cpp)
  endif()
  add_executable(fuzz_${name} ${sources})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_compile_options(fuzz_${name} PRIVATE ${PORUTANGA_WARNINGS})
  if(PORUTANGA_FUZZ)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
  set(PORUTANGA_FUZZ_TARGETS ${PORUTANGA_FUZZ_TARGETS} ${name} PARENT_SCOPE)
endfunction()

porutanga_fuzz_target(console LIBS pc98_machine)
porutanga_fuzz_target(interrupts LIBS pc98_machine)
porutanga_fuzz_target(scenario LIBS porutanga_host)
# The terminal host's input parser.
porutanga_fuzz_target(terminal_keys LIBS porutanga_host)
