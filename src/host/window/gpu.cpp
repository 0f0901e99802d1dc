#include "host/window/gpu.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__) && !defined(__ANDROID__)
#include <unistd.h>
#endif

namespace host {

bool gpu_present() {
#if defined(__linux__) && !defined(__ANDROID__)
  // Mesa told to draw in software draws in software whatever the device.
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && *software != '\0' && std::strcmp(software, "0") != 0) return false;
  // Every GPU driver on Linux, the proprietary one included, offers a
  // render node; the proprietary one's own device is looked for as well.
  constexpr int kFirstRenderNode = 128, kRenderNodes = 64;
  for (int node = kFirstRenderNode; node < kFirstRenderNode + kRenderNodes; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    if (access(path.c_str(), R_OK | W_OK) == 0) return true;
  }
  return access("/dev/nvidia0", R_OK | W_OK) == 0;
#else
  // Elsewhere a desktop has one (and SDL's renderer there is not OpenGL).
  return true;
#endif
}

}  // namespace host
