// Whether the window's picture would be drawn by a GPU.
//
// Asking SDL for an OpenGL renderer answers that too, but only after it has
// loaded the OpenGL library and made a context: on a machine without a GPU
// that is Mesa's software rasteriser, about 70 ms and 70 MiB for a renderer
// slower than the window's plain surface. So the window looks for the
// device first and makes a renderer only where there is one.
#pragma once

namespace host {

bool gpu_present();

}  // namespace host
