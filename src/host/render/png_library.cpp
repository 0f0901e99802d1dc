// Only where this build writes PNG files (it has libpng's headers).
#if defined(PORUTANGA_HAVE_PNG)

#include "host/render/png_library.hpp"

#if defined(PORUTANGA_PNG_DLOPEN)
#include <dlfcn.h>
#endif

namespace host {

#if defined(PORUTANGA_PNG_DLOPEN)

namespace {

// The library these headers describe: the name its package installs.
static_assert(PNG_LIBPNG_VER_SONUM == 16 && PNG_LIBPNG_VER_DLLNUM == 16,
              "the library's file name below is libpng 1.6's");
constexpr const char* kLibrary = "libpng16.so.16";

struct Opened {
  PngLibrary functions{};
  bool ok = false;
  std::string error;
};

template <typename Fn>
bool find(void* handle, const char* name, Fn& to, std::string& error) {
  to = reinterpret_cast<Fn>(dlsym(handle, name));
  if (to == nullptr && error.empty()) {
    error = std::string("cannot load libpng (") + kLibrary + " has no " + name + ")";
  }
  return to != nullptr;
}

Opened open_library() {
  Opened opened;
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    opened.error = std::string("cannot load libpng (") + (why != nullptr ? why : kLibrary) + ")";
    return opened;
  }
  PngLibrary& f = opened.functions;
  std::string& e = opened.error;
  opened.ok = find(handle, "png_create_write_struct", f.create_write_struct, e) &&
              find(handle, "png_create_info_struct", f.create_info_struct, e) &&
              find(handle, "png_destroy_write_struct", f.destroy_write_struct, e) &&
              find(handle, "png_set_longjmp_fn", f.set_longjmp_fn, e) &&
              find(handle, "png_longjmp", f.longjmp, e) &&
              find(handle, "png_get_io_ptr", f.get_io_ptr, e) &&
              find(handle, "png_get_error_ptr", f.get_error_ptr, e) &&
              find(handle, "png_set_write_fn", f.set_write_fn, e) &&
              find(handle, "png_set_IHDR", f.set_IHDR, e) &&
              find(handle, "png_write_info", f.write_info, e) &&
              find(handle, "png_write_image", f.write_image, e) &&
              find(handle, "png_write_end", f.write_end, e);
  // Left open for the rest of the run, as a linked library would be.
  return opened;
}

}  // namespace

Result<const PngLibrary*> png_library() {
  static const Opened opened = open_library();
  if (!opened.ok) return Error{opened.error};
  return &opened.functions;
}

#else

Result<const PngLibrary*> png_library() {
  static const PngLibrary linked{png_create_write_struct,
                                 png_create_info_struct,
                                 png_destroy_write_struct,
                                 png_set_longjmp_fn,
                                 png_longjmp,
                                 png_get_io_ptr,
                                 png_get_error_ptr,
                                 png_set_write_fn,
                                 png_set_IHDR,
                                 png_write_info,
                                 png_write_image,
                                 png_write_end};
  return &linked;
}

#endif

}  // namespace host

#endif
