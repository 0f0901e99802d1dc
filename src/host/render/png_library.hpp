// libpng, opened the first time a picture is written.
//
// On Linux the executable does not link libpng (nor zlib under it): a run
// that writes no picture, such as every scenario test and every replay
// without screenshots, starts without loading them. Elsewhere the table is
// the linked library's own functions.
#pragma once

#include <png.h>

#include <string>

#include "host/common/result.hpp"

namespace host {

// The functions of libpng that the PNG writer calls.
struct PngLibrary {
  decltype(&::png_create_write_struct) create_write_struct;
  decltype(&::png_create_info_struct) create_info_struct;
  decltype(&::png_destroy_write_struct) destroy_write_struct;
  decltype(&::png_set_longjmp_fn) set_longjmp_fn;
  decltype(&::png_longjmp) longjmp;
  decltype(&::png_get_io_ptr) get_io_ptr;
  decltype(&::png_get_error_ptr) get_error_ptr;
  decltype(&::png_set_write_fn) set_write_fn;
  decltype(&::png_set_IHDR) set_IHDR;
  decltype(&::png_write_info) write_info;
  decltype(&::png_write_image) write_image;
  decltype(&::png_write_end) write_end;
};

// The library, opened at the first call, or the one line that says why it
// cannot be (at every later call too).
Result<const PngLibrary*> png_library();

}  // namespace host
