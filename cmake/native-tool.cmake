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
