# The benchmark programs of bench/, built only when asked for:
#   cmake --preset release -DPORUTANGA_BENCH=ON
#   cmake --build --preset release --target porutanga_bench
# (or `make bench`, which runs them too: bench/all.sh). They are never part
# of the default build and nothing in the tests depends on them; what they
# measure is in docs/PERFORMANCE.md.
option(PORUTANGA_BENCH "Build the benchmark programs of bench/" OFF)

if(PORUTANGA_BENCH)
  add_custom_target(porutanga_bench)

  # Runs a command and reports its wall time, processor time and peak
  # resident memory.
  add_executable(porutanga_bench_run EXCLUDE_FROM_ALL bench/run_probe.cpp)
  target_compile_options(porutanga_bench_run PRIVATE ${PORUTANGA_WARNINGS})
  add_dependencies(porutanga_bench porutanga_bench_run)
  if(TARGET porutanga)
    add_dependencies(porutanga_bench porutanga)
  endif()

  if(TARGET porutanga_host)
    # The stretch onto a full screen over the long flight, without a
    # display: only the stretch is timed.
    add_executable(porutanga_stretch_flight EXCLUDE_FROM_ALL bench/stretch_flight.cpp)
    target_link_libraries(porutanga_stretch_flight PRIVATE porutanga_host porutanga_program)
    target_compile_options(porutanga_stretch_flight PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench porutanga_stretch_flight)
  endif()

  if(SDL2_FOUND AND TARGET porutanga_host)
    # Preloaded into the executable: start-up to the first picture, the
    # sound device and its queue.
    add_library(porutanga_sdl_probe MODULE EXCLUDE_FROM_ALL bench/sdl_probe.cpp)
    target_link_libraries(porutanga_sdl_probe PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})
    target_compile_options(porutanga_sdl_probe PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench porutanga_sdl_probe)

    # The window host's play steps against the real clock. It defines the
    # --trace writer's members itself, in place of the host library's.
    add_executable(porutanga_step_pacing EXCLUDE_FROM_ALL bench/step_pacing.cpp)
    target_link_libraries(porutanga_step_pacing PRIVATE porutanga_host porutanga_program)
    target_compile_options(porutanga_step_pacing PRIVATE ${PORUTANGA_WARNINGS})
    add_dependencies(porutanga_bench porutanga_step_pacing)
  endif()
endif()
