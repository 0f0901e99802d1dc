# The text screen's font, embedded at build time: the public-domain Shinonome
# 16-dot pair from Debian's xfonts-shinonome (shnm8x16r for the single-width
# JIS X 0201 set, shnmk16 for JIS X 0208), converted from PCF to BDF by
# pcf2bdf and from BDF to C++ tables by tools/fontgen. The program needs no
# font file at run time.
set(PORUTANGA_FONT_DIR "/usr/share/fonts/X11/misc" CACHE PATH
    "Directory holding the Shinonome PCF fonts (shnm8x16r, shnmk16)")

# The fonts are this computer's files, also when building for the browser.
find_file(PORUTANGA_FONT_NARROW NAMES shnm8x16r.pcf.gz shnm8x16r.pcf
  PATHS ${PORUTANGA_FONT_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(PORUTANGA_FONT_WIDE NAMES shnmk16.pcf.gz shnmk16.pcf
  PATHS ${PORUTANGA_FONT_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(PORUTANGA_PCF2BDF pcf2bdf)

if(NOT PORUTANGA_FONT_NARROW OR NOT PORUTANGA_FONT_WIDE)
  message(FATAL_ERROR
    "The Shinonome 16-dot fonts (shnm8x16r.pcf.gz and shnmk16.pcf.gz) were not found "
    "in ${PORUTANGA_FONT_DIR}. Install the Debian package xfonts-shinonome "
    "(scripts/deps.sh does), or point -DPORUTANGA_FONT_DIR=... at them.")
endif()
if(NOT PORUTANGA_PCF2BDF)
  message(FATAL_ERROR
    "pcf2bdf was not found; it converts the Shinonome fonts at build time. "
    "Install the Debian package pcf2bdf (scripts/deps.sh does).")
endif()

include(cmake/native-tool.cmake)
porutanga_generator(fontgen tools/fontgen/fontgen.cpp)

set(PORUTANGA_FONT_OUT ${CMAKE_BINARY_DIR}/generated/font)
set(PORUTANGA_FONT_SOURCE ${PORUTANGA_FONT_OUT}/font_glyphs.cpp)
add_custom_command(
  OUTPUT ${PORUTANGA_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PORUTANGA_FONT_OUT}
  COMMAND ${PORUTANGA_PCF2BDF} -o ${PORUTANGA_FONT_OUT}/narrow.bdf ${PORUTANGA_FONT_NARROW}
  COMMAND ${PORUTANGA_PCF2BDF} -o ${PORUTANGA_FONT_OUT}/wide.bdf ${PORUTANGA_FONT_WIDE}
  COMMAND ${PORUTANGA_GENERATOR_fontgen} ${PORUTANGA_FONT_OUT}/narrow.bdf ${PORUTANGA_FONT_OUT}/wide.bdf
          ${PORUTANGA_FONT_SOURCE}
  DEPENDS ${PORUTANGA_GENERATOR_fontgen} ${PORUTANGA_FONT_NARROW} ${PORUTANGA_FONT_WIDE}
  COMMENT "Embedding the Shinonome 16-dot fonts"
  VERBATIM)

add_library(porutanga_font STATIC ${PORUTANGA_FONT_SOURCE})
target_include_directories(porutanga_font PUBLIC ${CMAKE_SOURCE_DIR}/src)
