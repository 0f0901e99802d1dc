/*
 * Turns an RGBA picture into a PNG held wholly in memory, then hands the finished bytes to the
 * atomic file writer, so a failed encode never touches the target path. write_png checks its
 * input, opens the library, drops alpha if no pixel needs it and builds the row pointers; encode
 * then drives libpng. One Encoder is shared with the callbacks as both libpng's io pointer and its
 * error pointer. Without PORUTANGA_HAVE_PNG, writing just returns an error.
 */
#include "host/render/png.hpp"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/common/atomic_file.hpp"
#include "host/common/quote.hpp"

#if defined(PORUTANGA_HAVE_PNG)
#include "host/render/png_library.hpp"
#endif

namespace host {

namespace {

constexpr int kRgbaBytes = 4;
constexpr int kRgbBytes = 3;
constexpr int kAlpha = 3;
constexpr uint8_t kOpaque = 0xFF;
constexpr int kBitDepth = 8;

#if defined(PORUTANGA_HAVE_PNG)

// The library, once write_png has found it open.
const PngLibrary& lib() { return **png_library(); }

// Where the callbacks leave their results: the PNG so far, and the text of the error that stopped
// it.
struct Encoder {
  std::string bytes;
  char message[256] = {};
};

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* encoder = static_cast<Encoder*>(lib().get_io_ptr(png));
  encoder->bytes.append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush, as on_write has already appended the data to a string.
void on_flush(png_structp) {}

// Must not return to libpng: it saves the message, then jumps back to the setjmp in encode.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* encoder = static_cast<Encoder*>(lib().get_error_ptr(png));
  // Copies at most 255 characters; the zeroed array keeps the last one as terminator, so a longer
  // message is cut.
  std::strncpy(encoder->message, message, sizeof encoder->message - 1);
  lib().longjmp(png, 1);
  std::abort();  // png_longjmp does not return
}

// Warnings are dropped and encoding goes on.
void on_warning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng leaves by longjmp on error.
bool encode(const PngLibrary& png_lib, Encoder& encoder, png_bytep* rows, int width, int height,
            int colour_type) {
  png_structp png =
      png_lib.create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, on_error, on_warning);
  if (png == nullptr) {
    std::strcpy(encoder.message, "out of memory");
    return false;
  }
  png_infop info = png_lib.create_info_struct(png);
  if (info == nullptr) {
    png_lib.destroy_write_struct(&png, nullptr);
    std::strcpy(encoder.message, "out of memory");
    return false;
  }
  // What png_jmpbuf() comes to, through the opened library.
  if (setjmp(*png_lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    // Reached by longjmp. Both pointers were set before setjmp and not changed until the final
    // destroy, so their values still hold here.
    png_lib.destroy_write_struct(&png, &info);
    return false;
  }
  // The io pointer set here is what on_write gets back.
  png_lib.set_write_fn(png, &encoder, on_write, on_flush);
  png_lib.set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                   kBitDepth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
  png_lib.write_info(png, info);
  png_lib.write_image(png, rows);
  png_lib.write_end(png, nullptr);
  png_lib.destroy_write_struct(&png, &info);
  return true;
}

#endif

}  // namespace

#if defined(PORUTANGA_HAVE_PNG)

bool png_supported() { return true; }

Result<> write_png(const std::string& path, const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) {
    return Error{"cannot write " + quote_name(path) + ": no picture"};
  }
  // Has to succeed before encode runs, because the callbacks use lib(), which does not check for
  // failure.
  auto library = png_library();
  if (!library) return Error{"cannot write " + quote_name(path) + ": " + library.error().message};
  const PngLibrary* png_lib = *library;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  bool opaque = true;
  // Stops at the first pixel that is not fully opaque; that one is enough to keep alpha.
  for (size_t i = 0; i < pixels && opaque; ++i) opaque = rgba[i * kRgbaBytes + kAlpha] == kOpaque;

  const int channels = opaque ? kRgbBytes : kRgbaBytes;
  std::vector<uint8_t> image(pixels * static_cast<size_t>(channels));
  if (opaque) {
    for (size_t i = 0; i < pixels; ++i) {
      std::memcpy(&image[i * kRgbBytes], &rgba[i * kRgbaBytes], kRgbBytes);
    }
  } else {
    std::memcpy(image.data(), rgba, image.size());
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // Rows are packed without padding: an opaque picture 2 pixels wide has a stride of 6 bytes, one
  // with alpha 8.
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.data() + y * stride;

  Encoder encoder;
  if (!encode(*png_lib, encoder, rows.data(), width, height,
              opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA)) {
    return Error{"cannot write " + quote_name(path) + ": " + encoder.message};
  }
  return write_file_atomic(path, encoder.bytes);
}

#else

bool png_supported() { return false; }

Result<> write_png(const std::string& path, const uint8_t*, int, int) {
  return Error{"cannot write " + quote_name(path) + ": this build has no PNG support (libpng)"};
}

#endif

}  // namespace host
