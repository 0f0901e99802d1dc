#include "host/window/title.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

namespace host {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's, looked up in the library SDL's X11 driver opened: this program
// never loads libX11 itself.
using Utf8ToText = int (*)(Display*, char**, int, XICCEncodingStyle, XTextProperty*);
using SetName = void (*)(Display*, Window, XTextProperty*);
using Free = int (*)(void*);
using Flush = int (*)(Display*);

void set_legacy_name(SDL_Window* window, const std::string& title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return;
  }
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  auto to_text = reinterpret_cast<Utf8ToText>(dlsym(x11, "Xutf8TextListToTextProperty"));
  auto set_name = reinterpret_cast<SetName>(dlsym(x11, "XSetWMName"));
  auto x_free = reinterpret_cast<Free>(dlsym(x11, "XFree"));
  auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  if (to_text != nullptr && set_name != nullptr && x_free != nullptr && flush != nullptr) {
    std::string copy = title;
    char* list[] = {copy.data()};
    XTextProperty text{};
    // Success (0) only when every character found its place.
    if (to_text(info.info.x11.display, list, 1, XStdICCTextStyle, &text) == 0) {
      set_name(info.info.x11.display, info.info.x11.window, &text);
      // Sent now: SDL's pump, which would flush it, may not come soon
      // (event_wait.hpp).
      flush(info.info.x11.display);
    }
    if (text.value != nullptr) x_free(text.value);
  }
  dlclose(x11);
}
#else
void set_legacy_name(SDL_Window*, const std::string&) {}
#endif

}  // namespace

void set_window_title(SDL_Window* window, const std::string& title) {
  SDL_SetWindowTitle(window, title.c_str());
  set_legacy_name(window, title);
}

}  // namespace host
