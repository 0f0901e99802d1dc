// The keys a terminal reports without a character, numbered as the kitty
// keyboard protocol does (the terminal's input parser turns the older
// cursor and function key sequences into the same numbers). A key that
// types a character is reported as that character.
#pragma once

#include <cstdint>

namespace host::term {

namespace key {
constexpr uint32_t kTab = 9;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;
constexpr uint32_t kSpace = 32;
constexpr uint32_t kBackspace = 127;
constexpr uint32_t kInsert = 57348;
constexpr uint32_t kDelete = 57349;
constexpr uint32_t kLeft = 57350;
constexpr uint32_t kRight = 57351;
constexpr uint32_t kUp = 57352;
constexpr uint32_t kDown = 57353;
constexpr uint32_t kPageUp = 57354;
constexpr uint32_t kPageDown = 57355;
constexpr uint32_t kHome = 57356;
constexpr uint32_t kEnd = 57357;
constexpr uint32_t kCapsLock = 57358;
constexpr uint32_t kPrintScreen = 57361;
constexpr uint32_t kPause = 57362;
constexpr uint32_t kF1 = 57364;  // F1..F35 follow in order
constexpr uint32_t kF12 = kF1 + 11;
constexpr uint32_t kKp0 = 57399;  // KP_0..KP_9 follow in order
constexpr uint32_t kKpDecimal = 57409;
constexpr uint32_t kKpDivide = 57410;
constexpr uint32_t kKpMultiply = 57411;
constexpr uint32_t kKpSubtract = 57412;
constexpr uint32_t kKpAdd = 57413;
constexpr uint32_t kKpEnter = 57414;
constexpr uint32_t kKpEqual = 57415;
constexpr uint32_t kKpSeparator = 57416;
constexpr uint32_t kKpLeft = 57417;
constexpr uint32_t kKpRight = 57418;
constexpr uint32_t kKpUp = 57419;
constexpr uint32_t kKpDown = 57420;
constexpr uint32_t kKpPageUp = 57421;
constexpr uint32_t kKpPageDown = 57422;
constexpr uint32_t kKpHome = 57423;
constexpr uint32_t kKpEnd = 57424;
constexpr uint32_t kKpInsert = 57425;
constexpr uint32_t kKpDelete = 57426;
constexpr uint32_t kKpBegin = 57427;
constexpr uint32_t kLeftShift = 57441;
constexpr uint32_t kLeftControl = 57442;
constexpr uint32_t kLeftAlt = 57443;
constexpr uint32_t kRightShift = 57447;
constexpr uint32_t kRightControl = 57448;
constexpr uint32_t kRightAlt = 57449;
}  // namespace key

}  // namespace host::term
