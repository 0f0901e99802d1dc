// The picture kept from one retrace to the next. Where the graphics ROM
// scrolled the screen, what is already drawn moves the same way; then only
// the text cells that differ from what was drawn there are drawn again,
// in the 640 x 400 frame and in a scaled copy of it (a window's surface),
// which thus never needs all of it again for the cave's scroll.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/render/columns.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/render/screen_writes.hpp"
#include "machine/host.hpp"

namespace host {

// A rectangle of pixels.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

class LivePicture {
 public:
  explicit LivePicture(PixelOrder order) : order_(order), frame_(kFrameBytes) {}

  PixelOrder order() const { return order_; }
  // The next update draws the whole frame again, in this order.
  void redraw(PixelOrder order) {
    order_ = order;
    first_ = true;
  }

  // Brings the frame up to date with the screen at a retrace (from
  // Host::frame: the screen's scrolls are those of the frame just ended).
  // False when nothing that shows changed.
  bool update(const pc98::Screen& screen);
  const uint8_t* frame() const { return frame_.data(); }
  // A retrace the host lets pass without an update (its picture replaced
  // before it could be seen; the graphics did not scroll in it): what was
  // written in it is looked at by the next update.
  void unseen(const pc98::Screen& screen);

  // Does what the last update did to a scaled copy that showed the frame
  // as it was before it: `out` is the copy's first line, `pitch` bytes
  // apart. The areas of the copy that changed are added to `changed`.
  void scale_changes(const Scaler& scaler, uint8_t* out, int pitch,
                     std::vector<Area>& changed) const;
  // The areas of a scaled copy drawn afresh from the frame (never kept)
  // that the last update changed, added to `changed`.
  void changed_areas(const Scaler& scaler, std::vector<Area>& changed) const;
  // The frame lines the last update changed, for a store of the frame as
  // it is (a texture): [first, end), empty when none.
  Scaler::Lines changed_lines() const;

 private:
  static constexpr int kCells = pc98::kTextColumns * pc98::kTextRows;
  static constexpr int kColourPlanes = 3;  // blue, red, green: what shows

  // What a text cell draws over the graphics.
  struct CellText {
    uint8_t byte0 = 0, byte1 = 0, attr = 0;
    uint8_t state = 0;  // kCursorHere, kBlinkHidden
    bool operator==(const CellText&) const = default;
  };
  struct Global {
    bool graphics = false;
    uint8_t palette[8] = {};
    bool operator==(const Global&) const = default;
  };

  // The blink phase and the cursor as they show (not shown when dark).
  struct Phase {
    bool blink_on = true;
    pc98::Cursor cursor{0, 0, false};
  };

  // Reads the cells of the text rows that may have changed (all of them
  // when `all`; those `writes` names whose bytes differ, the cursor's, the
  // blinking ones) into now_; gives those rows, bit r for row r.
  uint32_t read_text(const pc98::Screen& screen, bool all, const pc98::ScreenWrites& writes);
  // The palette and the graphics switch as they show.
  static Global global_of(const pc98::Screen& screen);
  // Draws the whole frame and keeps all it was drawn from.
  void draw_whole(const pc98::Screen& screen, const Global& global);
  // Moves what is drawn with the frame's scrolls where that pays (or
  // where there were several); gives the text rows it touched.
  uint32_t follow_scrolls(const pc98::Screen& screen);
  // Moves what is drawn; gives the text rows it touched.
  uint32_t move(const pc98::GraphicsScroll& scroll);
  // One text row of an update: what changed in it is added to runs_ and
  // kept as drawn. `text_moved`: a move touched its cells; `text_read`:
  // read_text read them.
  void update_row(const pc98::Screen& screen, int row, const pc98::ScreenWrites& writes,
                  bool text_moved, bool text_read);
  // Marks in `dirty` the columns of each line of `row` at which the
  // graphics shown differ from those drawn, and in `changed` which colour
  // planes differ there at all; false when none does.
  bool graphics_changes(const pc98::Screen& screen, int row, bool (&changed)[kColourPlanes],
                        LineColumns& dirty) const;
  // Marks the lines of the cells of `row` whose text changed since it was
  // drawn (when `text_looked`), and all lines of those whose pixels came
  // from nowhere.
  void text_changes(int row, bool text_looked, LineColumns& dirty) const;
  // The lines of a cell (bit l for line l) at which what `now` draws over
  // the graphics differs from what `before` drew.
  static uint32_t text_lines(const CellText& now, const CellText& before);
  // The output lines of a scaled copy that show a run.
  static Scaler::Lines run_lines(const Scaler& scaler, const CellRun& run);
  // The areas of a scaled copy that show the last update's runs.
  void add_run_areas(const Scaler& scaler, std::vector<Area>& changed) const;
  // Keeps what `row` was drawn from: the planes that changed, and its text.
  void keep_row(const pc98::Screen& screen, int row, const bool (&changed)[kColourPlanes],
                bool text_looked, bool text_moved);
  bool same_text(const CellText& now, const CellText& before) const;
  // Whether moving what is drawn with the scroll leaves less to do than
  // drawing what the scroll changed where it is.
  bool worth_moving(const pc98::Screen& screen, const pc98::GraphicsScroll& scroll) const;

  PixelOrder order_;
  std::vector<uint8_t> frame_;
  bool first_ = true;
  WritesSinceDrawn writes_;
  bool all_ = false;  // the last update drew the whole frame
  Global global_;
  std::vector<uint8_t> planes_;          // the colour planes as drawn
  std::array<CellText, kCells> text_{};  // the cells as drawn
  std::array<CellText, kCells> now_{};   // the cells as they are
  // The text bytes as read into now_, and its rows with blinking cells.
  std::array<uint8_t, pc98::kTextBytes> chars_{}, attrs_{};
  std::array<bool, pc98::kTextRows> blinks_{};
  Phase phase_;
  std::array<int16_t, kCells> source_{};     // the column each cell's pixels came from; -1: none
  std::vector<pc98::GraphicsScroll> moves_;  // the last update's
  // The last update's: the pieces it drew, and the runs of them it changed.
  std::vector<CellRun> pieces_, runs_;
  mutable std::vector<Scaler::Span> spans_;  // work: one row's runs
  // Whether scrolls move what is drawn, chosen again every kChoiceEvery.
  static constexpr unsigned kChoiceEvery = 8;
  bool moving_ = true;
  unsigned scrolls_since_choice_ = 0;
};

}  // namespace host
