// What the machine wrote to the screen's memory since a host last drew a
// retrace, over the retraces it let pass undrawn in between. The machine
// tells what was written only at the retrace after it: where a retrace went
// by untold (the game paused, the host looked away), everything is to be
// looked at again.
#pragma once

#include <cstdint>

#include "machine/host.hpp"

namespace host {

class WritesSinceDrawn {
 public:
  // Retrace `frame`, in which `writes` were written, is let pass undrawn.
  void pass(uint64_t frame, const pc98::ScreenWrites& writes) { add(frame, writes); }
  // Retrace `frame` is drawn: what was written since the last one drawn.
  pc98::ScreenWrites take(uint64_t frame, const pc98::ScreenWrites& writes) {
    add(frame, writes);
    const pc98::ScreenWrites all = writes_;
    writes_ = {};
    return all;
  }

 private:
  void add(uint64_t frame, const pc98::ScreenWrites& writes) {
    if (told_ && frame == frame_ + 1) {
      writes_.text_rows |= writes.text_rows;
      writes_.graphics_lines |= writes.graphics_lines;
    } else {
      writes_ = pc98::ScreenWrites::everything();
    }
    told_ = true;
    frame_ = frame;
  }

  bool told_ = false;  // frame_ is the last retrace told
  uint64_t frame_ = 0;
  pc98::ScreenWrites writes_;
};

}  // namespace host
