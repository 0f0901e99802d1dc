// Dumps of the machine's state that anyone can diff: the text screen, its
// attributes and a coarse map of the graphics screen.
#pragma once

#include <string>

#include "host/common/result.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host {

// 25 lines of UTF-8, trailing spaces removed, empty lines included.
std::string text_dump(const pc98::Screen& screen);
// 25 lines of 80 attribute bytes as two lowercase hex digits, one space apart.
std::string attrs_dump(const pc98::Screen& screen);
// 25 lines of 80 cells of 8 x 16 dots: '#' when every dot has a colour other
// than 0, '.' when none has, '+' otherwise; from the planes, before the
// palette.
std::string cells_dump(const pc98::Screen& screen);

// Whether `png` dumps can be written by this build.
bool png_available();

// Writes one dump file (whole or not at all), or says why it cannot.
Result<> write_dump(const pc98::Screen& screen, ScenarioCommand::Op op, const std::string& file);

}  // namespace host
