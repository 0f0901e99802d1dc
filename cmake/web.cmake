# The browser build (emcmake, preset "web"): the machine, the program and the
# hosts' parts the page uses (cmake/host.cmake) compiled to WebAssembly with
# the browser host, and the page assembled beside them in
# PORUTANGA_WEB_OUT, a plain folder that any static file host can serve.
set(PORUTANGA_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is assembled")

include(cmake/native-tool.cmake)

# clang finds unused constants that the native compiler does not look for,
# and 64-bit values narrowed to a 32-bit size_t that a 64-bit build cannot
# see; in code this build does not own they stay warnings.
set(PORUTANGA_WEB_THEIRS -Wno-error=unused-const-variable -Wno-error=shorten-64-to-32)
foreach(part pc98_machine porutanga_program porutanga_font porutanga_common porutanga_cli
             porutanga_render porutanga_audio porutanga_run porutanga_web_host)
  target_compile_options(${part} PRIVATE ${PORUTANGA_WEB_THEIRS})
endforeach()

# The browser's C library has no code page 932: src/host/web/cp932.cpp
# answers the hosts' conversions from the tables of porutanga_common
# (cmake/host.cmake).

# The page's side of the host, and the entry.
add_executable(porutanga_web src/web_main.cpp src/host/web/page_run.cpp src/host/web/cp932.cpp)
target_link_libraries(porutanga_web PRIVATE porutanga_web_host porutanga_program)
target_compile_options(porutanga_web PRIVATE ${PORUTANGA_WARNINGS})
set_target_properties(porutanga_web PROPERTIES
  OUTPUT_NAME porutanga
  RUNTIME_OUTPUT_DIRECTORY ${PORUTANGA_WEB_OUT})
# Asyncify lets the host's waits give the browser its thread back in the
# middle of the program's busy loop; its stack must hold the deepest chain
# of calls from the program down to a wait. The C library here has no code
# page 932: the link puts src/host/web/cp932.cpp in front of its iconv.
target_link_options(porutanga_web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createPorutanga -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sMAXIMUM_MEMORY=2147483648
  -sEXPORTED_FUNCTIONS=_porutanga_run,_porutanga_replay_limit,_porutanga_pad_table
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,UTF8ToString
  -Wl,--wrap=iconv_open -Wl,--wrap=iconv -Wl,--wrap=iconv_close)

# The page: web/ as it is, the icons drawn from the game's picture, and the
# offline worker with the list of files it keeps (its cache's name changes
# with their contents, so that a new build replaces the old one).
find_program(PORUTANGA_NODE NAMES node nodejs REQUIRED)
file(GLOB PORUTANGA_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(PORUTANGA_ICON_SOURCE ${CMAKE_SOURCE_DIR}/docs/game.png)
set(PORUTANGA_ICONS icon-32.png icon-192.png icon-512.png)
list(TRANSFORM PORUTANGA_ICONS PREPEND ${PORUTANGA_WEB_OUT}/ OUTPUT_VARIABLE PORUTANGA_ICON_FILES)
add_custom_command(
  OUTPUT ${PORUTANGA_ICON_FILES}
  COMMAND ${PORUTANGA_NODE} ${CMAKE_SOURCE_DIR}/tools/web/icons.mjs ${PORUTANGA_ICON_SOURCE}
          ${PORUTANGA_WEB_OUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/icons.mjs ${CMAKE_SOURCE_DIR}/tools/web/png.mjs
          ${PORUTANGA_ICON_SOURCE}
  COMMENT "Drawing the page's icons from the game's picture"
  VERBATIM)
set(PORUTANGA_PAGE_STAMP ${CMAKE_BINARY_DIR}/page.stamp)
add_custom_command(
  OUTPUT ${PORUTANGA_PAGE_STAMP}
  BYPRODUCTS ${PORUTANGA_WEB_OUT}/offline.js
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DOUT=${PORUTANGA_WEB_OUT}
          -DSTAMP=${PORUTANGA_PAGE_STAMP}
          -DWORKER=${CMAKE_SOURCE_DIR}/tools/web/offline.js.in
          -P ${CMAKE_SOURCE_DIR}/cmake/web-page.cmake
  DEPENDS ${PORUTANGA_PAGE_FILES} ${PORUTANGA_ICON_FILES} porutanga_web
          ${CMAKE_SOURCE_DIR}/cmake/web-page.cmake ${CMAKE_SOURCE_DIR}/tools/web/offline.js.in
  COMMENT "Assembling the page in ${PORUTANGA_WEB_OUT}"
  VERBATIM)
add_custom_target(porutanga_page ALL DEPENDS ${PORUTANGA_PAGE_STAMP})
