# Generators that run during a cross build (the browser's) must be built for
# this computer, not for the target: compiled here with the native compiler.
find_program(PORUTANGA_NATIVE_CXX NAMES c++ g++ clang++ REQUIRED)

# porutanga_native_tool(NAME SOURCE [LIBS...]): the path of the tool is in
# PORUTANGA_TOOL_<NAME>; a custom command that runs it depends on that path.
function(porutanga_native_tool name source)
  set(tool ${CMAKE_BINARY_DIR}/native/${name})
  add_custom_command(
    OUTPUT ${tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/native
    COMMAND ${PORUTANGA_NATIVE_CXX} -std=c++20 -O2 -I${CMAKE_SOURCE_DIR}/src
            -Wall -Wextra -Wconversion -Werror ${CMAKE_SOURCE_DIR}/${source} ${ARGN} -o ${tool}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Building ${name} for this computer"
    VERBATIM)
  set(PORUTANGA_TOOL_${name} ${tool} PARENT_SCOPE)
endfunction()

# porutanga_generator(NAME SOURCE): a tool the build runs to make a source
# file, built for this computer in a cross build and as an ordinary target
# otherwise; what to run (and depend on) is in PORUTANGA_GENERATOR_<NAME>.
function(porutanga_generator name source)
  if(CMAKE_CROSSCOMPILING)
    porutanga_native_tool(${name} ${source})
    set(PORUTANGA_GENERATOR_${name} ${PORUTANGA_TOOL_${name}} PARENT_SCOPE)
  else()
    add_executable(porutanga_${name} ${source})
    target_include_directories(porutanga_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(porutanga_${name} PRIVATE ${PORUTANGA_WARNINGS})
    set(PORUTANGA_GENERATOR_${name} porutanga_${name} PARENT_SCOPE)
  endif()
endfunction()
