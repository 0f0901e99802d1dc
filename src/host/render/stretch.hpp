// The whole-number picture stretched the rest of the way to the size it is
// shown at (a full screen, a window of another shape), without a GPU. Each
// pixel is the mix of the four pixels of the picture around the place its
// centre falls on, first across and then down, by fixed weights: any part
// stretched again comes out as in the whole, so that a picture that changed
// in a few places is stretched again only there.
#pragma once

#include <cstdint>
#include <vector>

#include "host/render/picture.hpp"
#include "host/render/scale.hpp"

namespace host {

class Stretcher {
 public:
  // From a picture of `from_width` x `from_height` pixels to one of
  // `to_width` x `to_height`, all at least 1.
  Stretcher(int from_width, int from_height, int to_width, int to_height);
  // From the Scaler's picture.
  Stretcher(const Scaler& scaler, int to_width, int to_height);

  int from_width() const { return static_cast<int>(from_columns_.size()); }
  int from_height() const { return static_cast<int>(from_rows_.size()); }
  int width() const { return static_cast<int>(across_.size()); }
  int height() const { return static_cast<int>(down_.size()); }

  // The part of the stretched picture that shows anything of `changed`, a
  // part of the picture.
  Area reach(const Area& changed) const;

  // Stretches the part `area` of the stretched picture from `from` (32-bit
  // pixels in any byte order, `from_pitch` bytes a line) into `to`, the
  // stretched picture's first line, `to_pitch` bytes apart.
  void stretch(const uint8_t* from, int from_pitch, uint8_t* to, int to_pitch,
               const Area& area) const;
  void stretch(const uint8_t* from, int from_pitch, uint8_t* to, int to_pitch) const {
    stretch(from, from_pitch, to, to_pitch, Area{0, 0, width(), height()});
  }
  // The same from the Scaler's picture of `frame` (the Scaler this was made
  // for), which is never made whole: each line of it comes from the frame
  // as the Scaler makes it, each of its pixels from the dot it widens. The
  // pixels are those of stretching the Scaler's whole picture. They are
  // stored through the caches: the display server has just read the lines
  // a change touches (the same places change from one retrace to the
  // next), and stores past the caches cost the window on X a fifth to a
  // third more.
  void stretch(const Scaler& scaler, const uint8_t* frame, uint8_t* to, int to_pitch,
               const Area& area) const;
  void stretch(const Scaler& scaler, const uint8_t* frame, uint8_t* to, int to_pitch) const {
    stretch(scaler, frame, to, to_pitch, Area{0, 0, width(), height()});
  }

 private:
  // Where a pixel of the stretched picture takes from, across or down: two
  // neighbouring pixels, and the weight of the second (0..kWeightOne).
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  // Which pixels of the stretched picture take from a pixel of the picture,
  // across or down: [first, end), empty when none.
  struct Reach {
    int first, end;
  };
  static std::vector<Tap> taps(int from, int to);
  static std::vector<Reach> reaches(const std::vector<Tap>& taps, int from);
  Stretcher(int from_width, int from_height, int to_width, int to_height, int dot_width);
  // A picture line mixed across for stretched pixels [from, to), each from
  // the values of `line` its tap names.
  void mix_across(const uint32_t* line, const std::vector<Tap>& taps, uint32_t* out, int from,
                  int to) const;
  // The stretch, picture line y taken from line(y), its values named by
  // `taps` (across_ or dots_). Where `same` names the values the area's
  // pixels take from (else empty), a line whose values there are those of
  // the line last mixed across is not mixed again, and a line mixed down
  // from two such lines is a copy of either.
  template <typename Line>
  void stretch_lines(const Line& line, const std::vector<Tap>& taps, Reach same, uint8_t* to,
                     int to_pitch, const Area& area) const;

  int dot_width_;  // pixels of the picture to a dot of the frame
  std::vector<Tap> across_, down_;
  std::vector<Tap> dots_;  // across_ by dots of the frame
  std::vector<Reach> from_columns_, from_rows_;
  std::vector<uint16_t> lanes_;  // each weight across four times, once a byte of a pixel
  // Work: the two picture lines last mixed across, the values each was
  // mixed from (where they are compared), and a line of the frame mixed
  // down.
  mutable std::vector<uint32_t> mixed_[2], values_[2], work_;
};

}  // namespace host
