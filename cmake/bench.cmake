# The benchmark programs of bench/, built only when asked for:
#   cmake --preset release -DPORUTANGA_BENCH=ON
#   cmake --build --preset release --target porutanga_bench
# (or `make bench`, which runs them too: bench/all.sh). They are never part
# of the default build and nothing in the tests depends on them; what they
# measure is in docs/PERFORMANCE.md.
option(PORUTANGA_BENCH "Build the benchmark programs of bench/" OFF)

if(PORUTANGA_BENCH)
  add_custom_target(porutanga_bench)

  # One benchmark program built on the host library.
  function(porutanga_bench_program name source)
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${name} PRIVATE porutanga_host porutanga_program)
    target_compile_options(${name} PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench ${name})
  endfunction()

  # Runs a command and reports its wall time, processor time and peak
  # resident memory.
  add_executable(porutanga_bench_run EXCLUDE_FROM_ALL bench/run_probe.cpp)
  target_compile_options(porutanga_bench_run PRIVATE ${PORUTANGA_WARNINGS})
  add_dependencies(porutanga_bench porutanga_bench_run)
  add_dependencies(porutanga_bench porutanga)
  # The libretro core and the frontend that measures it (bench/libretro.sh).
  if(TARGET porutanga_libretro_frontend)
    add_dependencies(porutanga_bench porutanga_libretro porutanga_libretro_frontend)
  endif()

  # What one wake from a sleep costs this machine: the floor under the
  # real-time hosts' figures.
  find_package(Threads REQUIRED)
  add_executable(porutanga_wake_cost EXCLUDE_FROM_ALL bench/wake_cost.cpp)
  target_link_libraries(porutanga_wake_cost PRIVATE Threads::Threads)
  target_compile_options(porutanga_wake_cost PRIVATE ${PORUTANGA_WARNINGS})
  add_dependencies(porutanga_bench porutanga_wake_cost)

  # The stretch onto a full screen over the long flight, without a
  # display: only the stretch is timed.
  porutanga_bench_program(porutanga_stretch_flight bench/stretch_flight.cpp)

  if(SDL2_FOUND)
    # Preloaded into the executable: start-up to the first picture, the
    # sound device and its queue.
    add_library(porutanga_sdl_probe MODULE EXCLUDE_FROM_ALL bench/sdl_probe.cpp)
    target_link_libraries(porutanga_sdl_probe PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})
    target_compile_options(porutanga_sdl_probe PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench porutanga_sdl_probe)

    # The window's floor (bench/window_floor.sh): SDL only, none of the
    # program's code.
    add_executable(porutanga_window_floor EXCLUDE_FROM_ALL bench/window_floor.cpp)
    target_link_libraries(porutanga_window_floor PRIVATE PkgConfig::SDL2)
    target_compile_options(porutanga_window_floor PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench porutanga_window_floor)

    # What a pass over SDL's events costs at a wake, pumped and not.
    add_executable(porutanga_sdl_pump_cost EXCLUDE_FROM_ALL bench/sdl_pump_cost.cpp)
    target_link_libraries(porutanga_sdl_pump_cost PRIVATE PkgConfig::SDL2)
    target_compile_options(porutanga_sdl_pump_cost PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench porutanga_sdl_pump_cost)

    # The window host's play steps against the real clock. It defines the
    # --trace writer's members itself, in place of the host library's.
    porutanga_bench_program(porutanga_step_pacing bench/step_pacing.cpp)
  endif()
endif()
