# The tests never read or write the player's own settings file.
set(PORUTANGA_TEST_CONFIG ${CMAKE_BINARY_DIR}/test-config)

# One test executable per layer; every .cpp below the layer's folder joins it.
function(porutanga_test name)
  cmake_parse_arguments(T "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${T_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${PORUTANGA_WARNINGS})
  # GoogleTest's header is most of what each test file compiles: parsed once
  # per executable instead of once per file.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT
      "PORUTANGA_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_CONFIG_HOME=${PORUTANGA_TEST_CONFIG}")
endfunction()

porutanga_test(test_machine DIRS machine LIBS pc98_machine)
porutanga_test(test_program DIRS text graphics input irq sound game runtime
  LIBS porutanga_program pc98_machine)
porutanga_test(test_host DIRS host LIBS porutanga_host porutanga_program)
if(SDL2_FOUND)
  # The window tests read back what the window showed with SDL itself.
  target_link_libraries(test_host PRIVATE PkgConfig::SDL2)
endif()
if(PNG_FOUND)
  # The tests read back the pictures written with libpng itself.
  target_link_libraries(test_host PRIVATE PkgConfig::PNG)
endif()

# Every include keeps to its layer; the program sees seam 1 only.
add_test(NAME layering
  COMMAND ${CMAKE_SOURCE_DIR}/tests/layering.sh ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR})

# Scenario replays through the real executable.
file(GLOB scenarios CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.scn)
foreach(scn ${scenarios})
  get_filename_component(stem ${scn} NAME_WE)
  add_test(NAME scenario.${stem}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run-scenario.sh $<TARGET_FILE:porutanga> ${scn})
endforeach()

# The soak run: random key mashing checked frame by frame; ten minutes of
# machine time in the test suite, an hour when run by hand.
add_executable(porutanga_soak ${CMAKE_SOURCE_DIR}/tests/soak/soak.cpp)
target_include_directories(porutanga_soak PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(porutanga_soak PRIVATE porutanga_program pc98_machine)
target_compile_options(porutanga_soak PRIVATE ${PORUTANGA_WARNINGS})
add_test(NAME soak.ten_minutes COMMAND porutanga_soak --minutes 10 --seed 1)

add_test(NAME bad_input COMMAND ${CMAKE_SOURCE_DIR}/tests/bad-input.sh $<TARGET_FILE:porutanga>)
# The byte-identity check between two builds, held to what it says.
add_test(NAME compare_runs
  COMMAND ${CMAKE_SOURCE_DIR}/tests/compare-runs-check.sh $<TARGET_FILE:porutanga>)

# The fuzz corpora, run once each as regression tests.
foreach(name ${PORUTANGA_FUZZ_TARGETS})
  add_test(NAME fuzz.${name}
    COMMAND fuzz_${name} -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
endforeach()

# The page's key table is the hosts' one.
add_test(NAME web.keymap_table
  COMMAND porutanga_keytable --check ${CMAKE_SOURCE_DIR}/web/keymap-table.js)

# The page's tests are never skipped unasked: a missing tool fails them.
add_test(NAME web.run_refuses COMMAND ${CMAKE_SOURCE_DIR}/tests/web/run-refuses.sh ${CMAKE_SOURCE_DIR})

# The browser host's logic, tested natively.
porutanga_test(test_web DIRS web LIBS porutanga_web_host porutanga_host porutanga_program)

# The window on an X desktop with a window manager (skipped without Xvfb).
if(TARGET porutanga_window)
  add_test(NAME window.desktop COMMAND ${CMAKE_SOURCE_DIR}/tests/window-desktop.sh $<TARGET_FILE:porutanga>)
  set_tests_properties(window.desktop PROPERTIES TIMEOUT 180)
  # A window the window manager never maps leaves SDL waiting for it for
  # ever (seen with several of these runs at once): a failure in minutes
  # rather than a suite that never ends.
  set_tests_properties(window.desktop PROPERTIES TIMEOUT 180)
  # What X sends the window (keys, the focus, a resize, the close) reaches
  # the game (skipped without Xvfb or xdotool).
  add_test(NAME window.x_events COMMAND ${CMAKE_SOURCE_DIR}/tests/window-x-events.sh $<TARGET_FILE:porutanga>)
  set_tests_properties(window.x_events PROPERTIES TIMEOUT 180)
  add_test(NAME window.signals
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window-signals.sh $<TARGET_FILE:porutanga>)
  set_tests_properties(window.signals PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# Live runs recorded and replayed headless, and the recorded games.
add_test(NAME replay.window_roundtrip
  COMMAND ${CMAKE_SOURCE_DIR}/tests/replay-roundtrip.sh $<TARGET_FILE:porutanga> --window)
add_test(NAME replay.terminal_roundtrip
  COMMAND ${CMAKE_SOURCE_DIR}/tests/replay-roundtrip.sh $<TARGET_FILE:porutanga> --terminal)
# The same with every player's setting changed, by option and by file.
add_test(NAME replay.window_roundtrip_settings
  COMMAND ${CMAKE_SOURCE_DIR}/tests/replay-roundtrip.sh $<TARGET_FILE:porutanga> --window
    "--scale 1 --aspect 4:3 --fit fill --volume 30")
add_test(NAME replay.terminal_roundtrip_settings
  COMMAND ${CMAKE_SOURCE_DIR}/tests/replay-roundtrip.sh $<TARGET_FILE:porutanga> --terminal
    "--key-linger 2000 --volume 40")
file(GLOB replays CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/replays/*.scn)
foreach(scn ${replays})
  get_filename_component(stem ${scn} NAME_WE)
  add_test(NAME replay.${stem}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run-scenario.sh $<TARGET_FILE:porutanga> ${scn})
endforeach()

# The longest scripts start first, so that none of them is left running
# alone at the end (ctest has no timings of its own on a fresh clone).
foreach(test bad_input soak.ten_minutes replay.window_roundtrip replay.terminal_roundtrip
        replay.window_roundtrip_settings replay.terminal_roundtrip_settings)
  if(TEST ${test})
    set_tests_properties(${test} PROPERTIES COST 100)
  endif()
endforeach()

# The scripts' runs of the executable too.
get_property(script_tests DIRECTORY PROPERTY TESTS)
if(script_tests)
  set_property(TEST ${script_tests} APPEND PROPERTY ENVIRONMENT
    "XDG_CONFIG_HOME=${PORUTANGA_TEST_CONFIG}")
endif()

# The libretro core's pieces (tests/libretro/frontend.sh tests the core whole).
porutanga_test(test_libretro DIRS libretro/unit LIBS porutanga_libretro_host)
