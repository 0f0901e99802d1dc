// The game's texts, as the console shows them: code page 932 (Shift-JIS)
// bytes, written out so that no editor or compiler can change an encoding.
// The same text in UTF-8 stands in the comment above each.
#pragma once

namespace porutanga {

// clang-format off
// refusal when the graphics library gets no memory: この機械では遊べないのだ
inline constexpr char kRefusal[] =
    "\x82\xB1\x82\xCC\x8B\x40\x8A\x42\x82\xC5\x82\xCD\x97\x56\x82\xD7\x82\xC8\x82\xA2"
    "\x82\xCC\x82\xBE";
// credit line: "VORANDT" Tobiko-Varnel & team ＰoＬuＤa- PRESENTS
inline constexpr char kCreditLine[] =
    "\"VORANDT\" Tobiko-Varnel & team \x82\x6Fo\x82\x6Bu\x82\x63"
    "a- PRESENTS";
// title: ポルタンガ！
inline constexpr char kTitle[] = "\x83\x7C\x83\x8B\x83\x5E\x83\x93\x83\x4B\x81\x49";
// prompt of the title screen: リターンキーを押して下さい
inline constexpr char kPrompt[] =
    "\x83\x8A\x83\x5E\x81\x5B\x83\x93\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4"
    "\x89\xBA\x82\xB3\x82\xA2";
// game over: ＧＡＭＥ　ＯＶＥＲ
inline constexpr char kGameOver[] =
    "\x82\x66\x82\x60\x82\x6C\x82\x64\x81\x40\x82\x6E\x82\x75\x82\x64\x82\x71";
// farewell: ばいばいき～ん！\n
inline constexpr char kFarewellBye[] =
    "\x82\xCE\x82\xA2\x82\xCE\x82\xA2\x82\xAB\x81\x60\x82\xF1\x81\x49\n";
// farewell: presented by.
inline constexpr char kFarewellPresented[] = "presented by.";
// farewell: team ＰoＬuＤa-
inline constexpr char kFarewellTeam[] =
    "team \x82\x6Fo\x82\x6Bu\x82\x63"
    "a-";
// clang-format on

}  // namespace porutanga
