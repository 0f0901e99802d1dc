# `cmake --install`: the game, its menu entry and icons, its manual page, its
# AppStream description, and its documents and recorded games. The icons and
# the manual page are made by the build from the game itself: the icons cut
# from its picture, the page from its --help.
include(GNUInstallDirs)

# Debian keeps games in /usr/games: its package sets this to "games".
set(PORUTANGA_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Where the executable goes, relative to the prefix")
# Where the project is published: the AppStream description's home page and
# the base of its screenshots' addresses (docs/title.png, docs/game.png).
set(PORUTANGA_HOMEPAGE "https://porutanga.c-seed-07f194d0.example" CACHE STRING
    "The project's home page")
set(PORUTANGA_APPSTREAM_ID "example.c_seed_07f194d0.porutanga")
set(PORUTANGA_RELEASE_DATE "2026-12-20")  # of PROJECT_VERSION
set(PORUTANGA_ICON_SIZES 16 32 48 64 128 256)

if(NOT TARGET porutanga)
  return()
endif()

install(TARGETS porutanga RUNTIME DESTINATION ${PORUTANGA_INSTALL_BINDIR})

add_executable(porutanga_manpage tools/manpage/manpage.cpp)
target_compile_options(porutanga_manpage PRIVATE ${PORUTANGA_WARNINGS})
target_include_directories(porutanga_manpage PRIVATE ${CMAKE_SOURCE_DIR})
set(PORUTANGA_MANPAGE ${CMAKE_BINARY_DIR}/porutanga.6)
add_custom_command(
  OUTPUT ${PORUTANGA_MANPAGE}
  COMMAND porutanga_manpage $<TARGET_FILE:porutanga> ${PORUTANGA_MANPAGE}
  DEPENDS porutanga_manpage porutanga
  COMMENT "Writing the manual page from porutanga --help"
  VERBATIM)
add_custom_target(porutanga_man ALL DEPENDS ${PORUTANGA_MANPAGE})
install(FILES ${PORUTANGA_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES data/porutanga.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(PORUTANGA_METAINFO ${CMAKE_BINARY_DIR}/${PORUTANGA_APPSTREAM_ID}.metainfo.xml)
configure_file(data/porutanga.metainfo.xml.in ${PORUTANGA_METAINFO} @ONLY)
install(FILES ${PORUTANGA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons need libpng twice: for the game's screenshot and for the tool.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PORUTANGA_LIBPNG IMPORTED_TARGET libpng)
endif()
if(PORUTANGA_LIBPNG_FOUND)
  add_executable(porutanga_icon tools/icon/icon.cpp)
  target_link_libraries(porutanga_icon PRIVATE PkgConfig::PORUTANGA_LIBPNG)
  target_compile_options(porutanga_icon PRIVATE ${PORUTANGA_WARNINGS})
  target_include_directories(porutanga_icon PRIVATE ${CMAKE_SOURCE_DIR})
  set(icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(icon_files)
  foreach(size ${PORUTANGA_ICON_SIZES})
    list(APPEND icon_files ${icon_dir}/${size}x${size}/apps/porutanga.png)
    install(FILES ${icon_dir}/${size}x${size}/apps/porutanga.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND porutanga_icon $<TARGET_FILE:porutanga> ${icon_dir} ${PORUTANGA_ICON_SIZES}
    DEPENDS porutanga_icon porutanga
    COMMENT "Cutting the icons out of the game's picture"
    VERBATIM)
  add_custom_target(porutanga_icons ALL DEPENDS ${icon_files})
else()
  message(STATUS "libpng not found: no icons (the Debian package libpng-dev has it)")
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/ARCHITECTURE.md docs/NOT-BUGS.md docs/PERFORMANCE.md docs/title.png
              docs/game.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The recorded games as a player gets them: without the checkpoints (text,
# attrs, cells and png dumps) that the tests add to them, so that replaying
# one where the player stands writes no file there. Every other line, the
# header and each key, stays as recorded.
file(GLOB PORUTANGA_REPLAYS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/replays/*.scn)
set(shipped_replays)
foreach(scn ${PORUTANGA_REPLAYS})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scn})
  file(READ ${scn} text)
  string(REGEX REPLACE "\n(exit|[0-9+][^ \t\n]*)[ \t]+(text|attrs|cells|png)[ \t][^\n]*" ""
                       text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  string(REGEX REPLACE "([Tt])he dumps are checkpoints added[ \n#]*to the recording\\."
                       "\\1he checkpoints that the tests add are left out of this copy." text
                       "${text}")
  get_filename_component(name ${scn} NAME)
  set(copy ${CMAKE_BINARY_DIR}/replays/${name})
  file(WRITE ${copy}.new "${text}")
  configure_file(${copy}.new ${copy} COPYONLY)
  file(REMOVE ${copy}.new)
  list(APPEND shipped_replays ${copy})
endforeach()
install(FILES ${shipped_replays} DESTINATION ${CMAKE_INSTALL_DOCDIR}/replays)
