# The page's key table is written from the hosts' one key table:
# `cmake --build --preset debug --target web_keymap` writes
# web/keymap-table.js anew, and the suite checks that it is up to date.
add_executable(porutanga_keytable tools/keytable/keytable.cpp
  src/host/common/key_places.cpp src/host/common/keys.cpp)
target_include_directories(porutanga_keytable PRIVATE src)
target_compile_options(porutanga_keytable PRIVATE ${PORUTANGA_WARNINGS})
add_custom_target(web_keymap
  COMMAND porutanga_keytable ${CMAKE_SOURCE_DIR}/web/keymap-table.js
  COMMENT "Writing web/keymap-table.js")
