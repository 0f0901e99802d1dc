// The picture at a window's size. Every dot becomes a whole number of
// pixels in both directions, so all rows and columns stay even; for the
// 4:3 monitor the PC-9801 had, the N x 400 lines are then filtered to
// N x 480, the way the tube drew its 400 lines over a 4:3 face: each output
// line is the area-weighted mix of the (at most two) lines under it, so
// every line of the picture keeps the same height and none looks doubled.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

constexpr int kAspectLines = 480;  // 640 x 480 is the 4:3 shape of 640 dots

class Scaler {
 public:
  // `scale` >= 1 dots a pixel; `four_by_three` stretches to the monitor.
  Scaler(int scale, bool four_by_three);

  int width() const { return width_; }
  int height() const { return height_; }

  // Scales a 640 x 400 frame of 32-bit pixels (in either PixelOrder: the
  // filter treats the four bytes alike) into `out`, height() lines of
  // width() pixels, `pitch` bytes apart.
  void scale(const uint8_t* frame, uint8_t* out, int pitch) const {
    scale(frame, out, pitch, 0, height_);
  }
  // Only output lines [first, end); `out` is where line `first` goes.
  void scale(const uint8_t* frame, uint8_t* out, int pitch, int first, int end) const;

  // The output lines [first, end) that show anything of frame lines
  // [from, to): what to redraw when only those changed.
  struct Lines {
    int first, end;
  };
  Lines lines_showing(int from, int to) const;

 private:
  // Where an output line comes from: a blend of two lines of the frame.
  struct Source {
    int upper, lower;
    uint32_t weight;  // of the lower line, 0..kWeightOne
  };

  // One line of the frame, each dot `scale_` pixels wide.
  void replicate(const uint32_t* line, uint32_t* row) const;

  int scale_;
  int width_;
  int height_;
  std::vector<Source> lines_;
};

}  // namespace host
