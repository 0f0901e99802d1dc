// The picture at a window's size. Every dot becomes a whole number of
// pixels in both directions, so all rows and columns stay even; for the
// 4:3 monitor the PC-9801 had, the N x 400 lines are then filtered to
// N x 480, the way the tube drew its 400 lines over a 4:3 face: each output
// line is the area-weighted mix of the (at most two) lines under it, so
// every line of the picture keeps the same height and none looks doubled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/render/render.hpp"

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
  // width() pixels, `pitch` bytes apart; `out` is only written.
  void scale(const uint8_t* frame, uint8_t* out, int pitch) const {
    scale(frame, out, pitch, 0, height_);
  }
  // Only output lines [first, end); `out` is where line `first` goes.
  void scale(const uint8_t* frame, uint8_t* out, int pitch, int first, int end) const {
    scale_area(frame, out, pitch, first, end, 0, kFrameWidth);
  }
  // Only the pixels of output lines [first, end) that show frame dots
  // [from_dot, to_dot) of a line; `out` is where line `first` begins.
  void scale_area(const uint8_t* frame, uint8_t* out, int pitch, int first, int end, int from_dot,
                  int to_dot) const;
  // The same for several spans of dots of the same lines, in one pass
  // down them.
  struct Span {
    int from_dot, to_dot;
  };
  void scale_spans(const uint8_t* frame, uint8_t* out, int pitch, int first, int end,
                   const Span* spans, size_t count) const;

  // Pixels across for each dot of the frame.
  int dot_width() const { return scale_; }

  // Output line `y` before it is widened: a line of the frame's 640 dots,
  // either the frame's own (also where the two lines it mixes are alike
  // over [from_dot, to_dot)) or, where two lines are mixed, dots [from_dot,
  // to_dot) of it mixed into `work` (640 pixels).
  const uint32_t* line(const uint8_t* frame, int y, uint32_t* work, int from_dot, int to_dot) const;

  // The output lines [first, end) that show anything of frame lines
  // [from, to): what to redraw when only those changed.
  struct Lines {
    int first, end;
  };
  Lines lines_showing(int from, int to) const;
  // The output lines made of frame lines [from, to) alone: moving those
  // frame lines sideways moves these output lines the same way.
  Lines lines_within(int from, int to) const;

 private:
  // Where an output line comes from: a blend of two lines of the frame.
  struct Source {
    int upper, lower;
    uint32_t weight;  // of the lower line, 0..kWeightOne
    bool operator==(const Source&) const = default;
  };

  // Dots [from, to) of a line of the frame, each `scale_` pixels wide, into
  // the output line `out`.
  void widen(const uint32_t* dots, uint8_t* out, size_t from, size_t to) const;

  int scale_;
  int width_;
  int height_;
  std::vector<Source> lines_;
  std::vector<Lines> showing_;  // for each frame line, the output lines showing it
  // Work line: the two source lines mixed; and for each span of the lines
  // last mixed, the line its dots come from (that one, or the upper line
  // where the two are alike there).
  mutable std::vector<uint32_t> mixed_;
  mutable std::vector<const uint32_t*> span_dots_;
};

}  // namespace host
