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

// Fn is deduced from the table field passed in, so the looked-up address takes that field's exact
// function type.
template <typename Fn>
Result<> find(void* handle, const char* name, Fn& to) {
  to = reinterpret_cast<Fn>(dlsym(handle, name));
  if (to == nullptr) {
    return Error{std::string("cannot load libpng (") + kLibrary + " has no " + name + ")"};
  }
  return {};
}

// Fills the table by name, and fails as a whole if the library or one function is absent, so no
// caller gets a table with null entries.
Result<PngLibrary> open_library() {
  // RTLD_NOW resolves the library's symbols here, so a missing one fails the open and not a later
  // call; RTLD_LOCAL keeps its names from libraries loaded afterwards.
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror may give null, in which case the file name stands in for the reason.
    const char* why = dlerror();
    return Error{std::string("cannot load libpng (") + (why != nullptr ? why : kLibrary) + ")"};
  }
  PngLibrary f{};
  // All lookups run while the list is built, before the loop starts; the error returned is that of
  // the first failed one in list order.
  for (const Result<>& found :
       {find(handle, "png_create_write_struct", f.create_write_struct),
        find(handle, "png_create_info_struct", f.create_info_struct),
        find(handle, "png_destroy_write_struct", f.destroy_write_struct),
        find(handle, "png_set_longjmp_fn", f.set_longjmp_fn),
        find(handle, "png_longjmp", f.longjmp), find(handle, "png_get_io_ptr", f.get_io_ptr),
        find(handle, "png_get_error_ptr", f.get_error_ptr),
        find(handle, "png_set_write_fn", f.set_write_fn), find(handle, "png_set_IHDR", f.set_IHDR),
        find(handle, "png_write_info", f.write_info),
        find(handle, "png_write_image", f.write_image),
        find(handle, "png_write_end", f.write_end)}) {
    if (!found) return found.error();
  }
  // Left open for the rest of the run, as a linked library would be.
  return f;
}

}  // namespace

Result<const PngLibrary*> png_library() {
  // A function-local static is initialised once, even with several threads calling, so a failure
  // is kept like a success and not tried again. The pointer returned below points into it.
  static const Result<PngLibrary> opened = open_library();
  if (!opened) return opened.error();
  return &*opened;
}

#else

Result<const PngLibrary*> png_library() {
  // Filled by position, so the order must match the fields of PngLibrary. Swapping two of the same
  // type, such as png_get_io_ptr and png_get_error_ptr, would still compile.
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
