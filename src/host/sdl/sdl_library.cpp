// SDL2, loaded the first time the window or the sound uses it.
//
// The executable defines the SDL functions the hosts call and forwards each
// to the library, which it opens only then: a headless run, a terminal run
// without sound and every scenario test start without loading SDL and the
// fifty-odd libraries it brings (about 9 ms at each start). Where SDL is in
// the process already (linked, or preloaded by a probe), that copy is the
// one used.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <string>

namespace {

// Turns each SDL call into a jump through a pointer that is looked up by name once and then kept.
// The first call to a function runs function(), which asks find(), which tries the copy already in
// the process and only then library(). Whatever comes back is stored in that function's own
// static, null included, so a lookup is not tried again. With a null pointer the call returns its
// fallback or does nothing. The one state shared between the functions is the library handle and
// the text in load_error(), which SDL_GetError hands to the host.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Written only by the one attempt in library() and read by SDL_GetError. It stays empty as long as
// dlopen has not failed, also when SDL was found in the process and library() never ran.
std::string& load_error() {
  // A local static is built at its first use, so the text is ready however early in the program an
  // SDL function is called.
  static std::string error;
  return error;
}

// Returns the handle, or null when the library could not be opened. Callers must check for null
// before they pass it to dlsym.
void* library() {
  // The initialiser runs once, even if several threads arrive together. A failure is kept like a
  // success: later calls get the same null without another search of the disk. The handle is not
  // closed, because the pointers kept by the forwarding functions lead into the library's code.
  static void* handle = [] {
    // RTLD_NOW binds all the library's symbols here, so an unresolved one shows up as a failed
    // open with a message rather than ending the program at some later call. RTLD_GLOBAL offers
    // SDL's symbols to libraries loaded after it.
    void* opened = dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (opened == nullptr) {
      // Asked once and kept, since reading the error also clears it: a second dlerror() in the
      // expression below would give null.
      const char* why = dlerror();
      // The text is copied because later dl calls may overwrite dlerror's buffer. With no reason
      // given, the message names the file instead: "cannot load SDL2 (libSDL2-2.0.so.0)".
      load_error() = std::string("cannot load SDL2 (") + (why != nullptr ? why : kLibrary) + ")";
    }
    return opened;
  }();
  return handle;
}

// Gives the address of the real SDL function, or null when neither place has it. The order
// matters: opening the library first would load it even where a copy is already present, and could
// leave two SDLs with separate state.
void* find(const char* name) {
  // The next definition after this executable's own: a linked or preloaded
  // SDL (or a probe standing in front of it).
  if (void* symbol = dlsym(RTLD_NEXT, name)) return symbol;
  void* handle = library();
  // The null test is more than caution: glibc's RTLD_DEFAULT is itself a null handle, so dlsym
  // would then search the whole process and could find the forwarding function of this executable,
  // which would go on calling itself.
  return handle != nullptr ? dlsym(handle, name) : nullptr;
}

// Fn cannot be deduced and must be named by the caller. Nothing here checks it against the symbol.
// The callers build it from the same return type and parameters as the function they define, which
// the compiler in turn holds against the declaration in SDL.h.
template <typename Fn>
Fn function(const char* name) {
  // POSIX lets the void pointer from dlsym be used as a function pointer. A failed lookup stays
  // null, which is what the callers test.
  return reinterpret_cast<Fn>(find(name));
}

}  // namespace

// Each function: its return type, name, parameters, arguments and what it
// returns when SDL cannot be loaded.
#define PORUTANGA_SDL_CALL(ret, name, params, args, fallback) \
  extern "C" ret SDLCALL name params {                        \
    using Fn = ret(SDLCALL*) params;                          \
    static const Fn fn = function<Fn>(#name);                 \
    if (fn == nullptr) return fallback;                       \
    return fn args;                                           \
  }
// The same for functions without a result, so a failed load is silent here. Output parameters are
// then left unwritten: after SDL_GetWindowSize, w and h still hold what the caller put there. The
// parameters and arguments come with their own parentheses, which keep their commas inside one
// macro argument: (window, w, h) makes the call fn(window, w, h).
#define PORUTANGA_SDL_VOID(name, params, args) \
  extern "C" void SDLCALL name params {        \
    using Fn = void(SDLCALL*) params;          \
    static const Fn fn = function<Fn>(#name);  \
    if (fn != nullptr) fn args;                \
  }

// Lets a host report a failed load the way it reports any SDL error: SDL_InitSubSystem returns -1,
// and the reason is then read from here.
extern "C" const char* SDLCALL SDL_GetError(void) {
  using Fn = const char*(SDLCALL*)(void);
  // This lookup may itself be the first to try the library. It is finished before the next line,
  // so load_error() is already filled if the open failed.
  static const Fn fn = function<Fn>("SDL_GetError");
  // The pointer stays good after the return, as the string is static and is not changed once the
  // single attempt to open the library is over.
  if (fn == nullptr) return load_error().c_str();
  return fn();
}

// clang-format off
PORUTANGA_SDL_CALL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
PORUTANGA_SDL_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
PORUTANGA_SDL_VOID(SDL_Quit, (void), ())
PORUTANGA_SDL_CALL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
PORUTANGA_SDL_CALL(const char*, SDL_GetHint, (const char* name), (name), nullptr)
PORUTANGA_SDL_CALL(char*, SDL_getenv, (const char* name), (name), nullptr)
PORUTANGA_SDL_CALL(int, SDL_strcasecmp, (const char* a, const char* b), (a, b), 1)
PORUTANGA_SDL_CALL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
PORUTANGA_SDL_CALL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags), nullptr)
PORUTANGA_SDL_VOID(SDL_DestroyWindow, (SDL_Window* window), (window))
PORUTANGA_SDL_CALL(int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect), (display, rect), -1)
PORUTANGA_SDL_VOID(SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))
PORUTANGA_SDL_VOID(SDL_SetWindowSize, (SDL_Window* window, int w, int h), (window, w, h))
PORUTANGA_SDL_CALL(int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags), -1)
PORUTANGA_SDL_CALL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* window), (window), nullptr)
PORUTANGA_SDL_CALL(int, SDL_UpdateWindowSurface, (SDL_Window* window), (window), -1)
PORUTANGA_SDL_CALL(int, SDL_UpdateWindowSurfaceRects, (SDL_Window* window, const SDL_Rect* rects, int count), (window, rects, count), -1)
PORUTANGA_SDL_CALL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags), (window, index, flags), nullptr)
PORUTANGA_SDL_VOID(SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer))
PORUTANGA_SDL_CALL(int, SDL_GetRendererInfo, (SDL_Renderer* renderer, SDL_RendererInfo* info), (renderer, info), -1)
PORUTANGA_SDL_CALL(int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h), (renderer, w, h), -1)
PORUTANGA_SDL_CALL(SDL_bool, SDL_RenderTargetSupported, (SDL_Renderer* renderer), (renderer), SDL_FALSE)
PORUTANGA_SDL_CALL(int, SDL_SetRenderTarget, (SDL_Renderer* renderer, SDL_Texture* texture), (renderer, texture), -1)
PORUTANGA_SDL_CALL(int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a), -1)
PORUTANGA_SDL_CALL(int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer), -1)
PORUTANGA_SDL_CALL(int, SDL_RenderCopy, (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to), (renderer, texture, from, to), -1)
PORUTANGA_SDL_VOID(SDL_RenderPresent, (SDL_Renderer* renderer), (renderer))
PORUTANGA_SDL_CALL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h), nullptr)
PORUTANGA_SDL_VOID(SDL_DestroyTexture, (SDL_Texture* texture), (texture))
PORUTANGA_SDL_CALL(int, SDL_QueryTexture, (SDL_Texture* texture, Uint32* format, int* access, int* w, int* h), (texture, format, access, w, h), -1)
PORUTANGA_SDL_CALL(int, SDL_SetTextureBlendMode, (SDL_Texture* texture, SDL_BlendMode mode), (texture, mode), -1)
PORUTANGA_SDL_CALL(int, SDL_SetTextureScaleMode, (SDL_Texture* texture, SDL_ScaleMode mode), (texture, mode), -1)
PORUTANGA_SDL_CALL(int, SDL_UpdateTexture, (SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch), (texture, rect, pixels, pitch), -1)
PORUTANGA_SDL_CALL(int, SDL_LockTexture, (SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch), (texture, rect, pixels, pitch), -1)
PORUTANGA_SDL_VOID(SDL_UnlockTexture, (SDL_Texture* texture), (texture))
PORUTANGA_SDL_CALL(void*, SDL_GL_GetProcAddress, (const char* name), (name), nullptr)
PORUTANGA_SDL_CALL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int w, int h, int depth, Uint32 format), (flags, w, h, depth, format), nullptr)
PORUTANGA_SDL_VOID(SDL_FreeSurface, (SDL_Surface* surface), (surface))
PORUTANGA_SDL_CALL(int, SDL_SetSurfaceBlendMode, (SDL_Surface* surface, SDL_BlendMode mode), (surface, mode), -1)
PORUTANGA_SDL_CALL(int, SDL_FillRect, (SDL_Surface* surface, const SDL_Rect* rect, Uint32 colour), (surface, rect, colour), -1)
PORUTANGA_SDL_CALL(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b), (format, r, g, b), 0)
PORUTANGA_SDL_CALL(int, SDL_UpperBlit, (SDL_Surface* from, const SDL_Rect* from_rect, SDL_Surface* to, SDL_Rect* to_rect), (from, from_rect, to, to_rect), -1)
PORUTANGA_SDL_CALL(int, SDL_UpperBlitScaled, (SDL_Surface* from, const SDL_Rect* from_rect, SDL_Surface* to, SDL_Rect* to_rect), (from, from_rect, to, to_rect), -1)
PORUTANGA_SDL_CALL(int, SDL_PollEvent, (SDL_Event* event), (event), 0)
PORUTANGA_SDL_VOID(SDL_PumpEvents, (void), ())
PORUTANGA_SDL_CALL(int, SDL_PeepEvents, (SDL_Event* events, int count, SDL_eventaction action, Uint32 min_type, Uint32 max_type), (events, count, action, min_type, max_type), -1)
PORUTANGA_SDL_CALL(int, SDL_WaitEventTimeout, (SDL_Event* event, int timeout), (event, timeout), 0)
PORUTANGA_SDL_VOID(SDL_Delay, (Uint32 ms), (ms))
PORUTANGA_SDL_CALL(SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char* device, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* have, int changes), (device, capture, want, have, changes), 0)
PORUTANGA_SDL_VOID(SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))
PORUTANGA_SDL_VOID(SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause))
PORUTANGA_SDL_CALL(int, SDL_QueueAudio, (SDL_AudioDeviceID device, const void* data, Uint32 size), (device, data, size), -1)
PORUTANGA_SDL_CALL(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID device), (device), 0)
PORUTANGA_SDL_VOID(SDL_ClearQueuedAudio, (SDL_AudioDeviceID device), (device))
PORUTANGA_SDL_VOID(SDL_SetWindowMinimumSize, (SDL_Window* window, int w, int h), (window, w, h))
PORUTANGA_SDL_VOID(SDL_SetWindowPosition, (SDL_Window* window, int x, int y), (window, x, y))
PORUTANGA_SDL_VOID(SDL_GetWindowPosition, (SDL_Window* window, int* x, int* y), (window, x, y))
PORUTANGA_SDL_VOID(SDL_SetWindowTitle, (SDL_Window* window, const char* title), (window, title))
PORUTANGA_SDL_CALL(Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window), 0)
PORUTANGA_SDL_CALL(int, SDL_GetWindowBordersSize, (SDL_Window* window, int* top, int* left, int* bottom, int* right), (window, top, left, bottom, right), -1)
PORUTANGA_SDL_CALL(int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window), -1)
PORUTANGA_SDL_CALL(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window* window, SDL_SysWMinfo* info), (window, info), SDL_FALSE)
PORUTANGA_SDL_CALL(int, SDL_SoftStretchLinear, (SDL_Surface* from, const SDL_Rect* from_rect, SDL_Surface* to, const SDL_Rect* to_rect), (from, from_rect, to, to_rect), -1)
PORUTANGA_SDL_CALL(SDL_bool, SDL_IsGameController, (int index), (index), SDL_FALSE)
PORUTANGA_SDL_CALL(SDL_GameController*, SDL_GameControllerOpen, (int index), (index), nullptr)
PORUTANGA_SDL_VOID(SDL_GameControllerClose, (SDL_GameController* controller), (controller))
PORUTANGA_SDL_CALL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController* controller), (controller), nullptr)
PORUTANGA_SDL_CALL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick), -1)
PORUTANGA_SDL_CALL(int, SDL_NumJoysticks, (void), (), 0)
#if SDL_VERSION_ATLEAST(2, 24, 0)
PORUTANGA_SDL_CALL(const char*, SDL_GameControllerPath, (SDL_GameController* controller), (controller), nullptr)
#endif
// clang-format on
