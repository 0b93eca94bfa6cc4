/*
 * Draws the main menu, runs its key loop and ends the program with the save. RunMainMenu paints
 * the whole picture again on every pass, so colours changed in the configuration show at once, and
 * then either hands the pass to the colour screen or waits for a key itself. What survives from
 * pass to pass sits in SetupState: the chosen item, the last key and whether the colour screen is
 * on. SaveAndEnd comes after the loop and does not return.
 */
#include "setup/main_menu.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "host/exit.h"
#include "setup/booth_list.h"
#include "setup/color_screen.h"
#include "setup/field_editor.h"
#include "setup/general_options.h"
#include "setup/pack_datafile.h"
#include "setup/windows.h"

namespace setup {

namespace {

// A run of text in one row. A Title piece is coloured character by character through
// WriteClassColoured, so its color value is not used.
struct Piece {
  enum Kind { Plain, Title } kind;
  std::string text;
  uint8_t color;  // for Plain
};

// Writes the pieces one after another from column 16, each going on where the cursor was left. The
// list must not be empty, since its first piece is read before the loop. The pieces of a box must
// add up to one width or its right side breaks: rows 5-10 are 47 characters wide, rows 11-15 are
// 40.
void DrawRow(SetupState& state, int row, const std::vector<Piece>& pieces) {
  host::TextScreen& s = state.screen;
  // The 15 blanks before the picture take the attribute of its first piece.
  SetColor(s,
           pieces.front().kind == Piece::Plain ? pieces.front().color : state.config.SymbolColor);
  WriteAt(s, 1, row, common::RepeatChar(15, ' '));
  for (const Piece& p : pieces) {
    if (p.kind == Piece::Title) {
      WriteClassColoured(state, p.text);
    } else {
      SetColor(s, p.color);
      WriteClipped(s, p.text);
    }
  }
}

struct MenuItem {
  int column, row;
  const char* bar;
};
// Each bar text has a blank at both ends and starts one column before the item's text in
// DrawMainMenu. Row 11, for example, has its text at 16 + 8 + 5 = 29 and its bar at 28. A shift of
// either one needs the same shift of the other.
constexpr MenuItem kItems[4] = {
    {28, 11, " General Setup Options "},
    {29, 12, " Color Configuration "},
    {31, 13, " Booth Operations "},
    {32, 14, " Return to DOS "},
};

const std::string kTitle =
    common::PadRight("        Pollark v" + std::string(kVersion) + " Setup", 37);
const std::string kSubtitle = "    Voting Booth Door Configuration    ";     // 39
const std::string kMenuTitle = "                Main Menu                ";  // 41

}  // namespace

// The shades narrow from four characters to one over rows 6-9 while the texts between them widen
// (37, 39, 41, 43), which keeps the frame straight; rows 11-14 do the reverse.
void DrawMainMenu(SetupState& state) {
  const data::ConfigRecord& c = state.config;
  using P = Piece;
  auto plain = [](std::string text, uint8_t color) { return P{P::Plain, std::move(text), color}; };
  auto title = [](std::string text) { return P{P::Title, std::move(text), 0}; };
  const std::string box = "\xC4\xC4";
  DrawRow(state, 5,
          {plain("\xDA", c.FrameColor1), plain(box, c.FrameColor2), plain(box, c.FrameColor4),
           plain(box, c.FrameColor5), plain(common::RepeatChar(33, ' '), c.FrameColor5),
           plain(box, c.FrameColor5), plain(box, c.FrameColor4), plain(box, c.FrameColor2),
           plain("\xBF", c.FrameColor1)});
  DrawRow(state, 6,
          {plain("\xB3", c.FrameColor2), plain("\xDB\xB2\xB1\xB0", c.ShadeColor), title(kTitle),
           plain("\xB0\xB1\xB2\xDB", c.ShadeColor), plain("\xB3", c.FrameColor2)});
  DrawRow(state, 7,
          {plain("\xB3", c.FrameColor4), plain("\xB2\xB1\xB0", c.ShadeColor), title(kSubtitle),
           plain("\xB0\xB1\xB2", c.ShadeColor), plain("\xB3", c.FrameColor4)});
  DrawRow(state, 8,
          {plain("\xB3", c.FrameColor5), plain("\xB1\xB0", c.ShadeColor), title(kMenuTitle),
           plain("\xB0\xB1", c.ShadeColor), plain("\xB3", c.FrameColor5)});
  DrawRow(state, 9,
          {plain("\xB3", c.FrameColor5),
           plain(std::string("\xB0").append(common::RepeatChar(43, ' ')) + "\xB0", c.ShadeColor),
           plain("\xB3", c.FrameColor5)});
  DrawRow(
      state, 10,
      {plain("\xC0      \xDA" + common::RepeatChar(31, ' ') + "\xBF      \xD9", c.FrameColor5)});
  DrawRow(state, 11,
          {plain("       \xB3", c.FrameColor5), plain("\xB0    ", c.ShadeColor),
           plain("General Setup Options", c.NormalColor), plain("    \xB0", c.ShadeColor),
           plain("\xB3", c.FrameColor5)});
  DrawRow(state, 12,
          {plain("       \xB3", c.FrameColor5), plain("\xB1\xB0    ", c.ShadeColor),
           plain("Color Configuration", c.NormalColor), plain("    \xB0\xB1", c.ShadeColor),
           plain("\xB3", c.FrameColor5)});
  DrawRow(state, 13,
          {plain("       \xB3", c.FrameColor4), plain("\xB2\xB1\xB0", c.ShadeColor),
           plain("     Booth Operations    ", c.NormalColor), plain("\xB0\xB1\xB2", c.ShadeColor),
           plain("\xB3", c.FrameColor4)});
  DrawRow(state, 14,
          {plain("       \xB3", c.FrameColor2), plain("\xDB\xB2\xB1\xB0", c.ShadeColor),
           plain("     Return to DOS     ", c.NormalColor), plain("\xB0\xB1\xB2\xDB", c.ShadeColor),
           plain("\xB3", c.FrameColor2)});
  DrawRow(state, 15,
          {plain("       \xC0", c.FrameColor1), plain(box, c.FrameColor2),
           plain(box, c.FrameColor4), plain(box, c.FrameColor5),
           plain(common::RepeatChar(19, ' '), c.FrameColor5), plain(box, c.FrameColor5),
           plain(box, c.FrameColor4), plain(box, c.FrameColor2), plain("\xD9", c.FrameColor1)});
}

// The item counts from 1, so anything outside 1-4 would read past the table.
void DrawMenuBar(SetupState& state, int item) {
  const MenuItem& m = kItems[item - 1];
  state.screen.GotoXY(m.column, m.row);
  WriteBarText(state, m.bar);
}

void RunMainMenu(SetupState& state) {
  host::TextScreen& s = state.screen;
  for (;;) {
    HideCursor(s);
    DrawMainMenu(state);
    DrawMenuBar(state, state.menuItem);
    if (state.colorScreen) {
      ColorScreenPass(state);
    } else {
      // F1 is dealt with inside this call. For any other extended key it gives 0 and leaves the
      // scan code waiting for the ReadKey below.
      state.lastKey = GetKeyWithHelp(state, "MAIN");
      // Taken before the key moves menuItem, so it is the old item that loses its bar, and
      // whatever Enter opens starts from a menu without one.
      const MenuItem& m = kItems[state.menuItem - 1];
      SetColor(s, state.config.NormalColor);
      WriteAt(s, m.column, m.row, m.bar);
      if (state.lastKey == 0) {
        uint8_t scan = state.keys.ReadKey();
        if (scan == host::scan::Down) ++state.menuItem;
        if (scan == host::scan::Up) --state.menuItem;
      } else if (state.lastKey == 13) {
        switch (state.menuItem) {
          case 1: GeneralOptions(state); break;
          case 2:
            // The record is copied before the colour screen can change it. The screen itself
            // starts on the next pass, once the menu has been drawn under it.
            state.colorEntry = state.config;
            state.colorScreen = true;
            break;
          case 3: BoothOperations(state); break;
          // "Return to DOS" is turned into Esc, so the loop has a single way out.
          default: state.lastKey = 27; break;
        }
      }
      // The arrows may step one past either end: 4 goes to 5 and wraps to 1, 1 goes to 0 and wraps
      // to 4. This has to happen before the next pass uses menuItem as an index.
      if (state.menuItem > 4) state.menuItem = 1;
      if (state.menuItem < 1) state.menuItem = 4;
    }
    ShowCursor(s);
    // While the colour screen is on, an Esc does not end the menu.
    if (state.lastKey == 27 && !state.colorScreen) return;
  }
}

void SaveAndEnd(SetupState& state) {
  host::TextScreen& s = state.screen;
  // A run-time error in the save itself is not saved again; one in the
  // packing it offers keeps the settings like any other.
  state.saving = true;
  // The exit handler made in main looks at saving: while it is set, a run-time error does not
  // start a second save. The callback lowers it just for the packing and raises it again before
  // the write goes on.
  data::ConfigSaveResult saved = data::SaveSetupConfig(state.config, [&state](data::ConfigRecord&) {
    state.saving = false;
    PackDatafile(state);
    state.saving = true;
  });
  // The message goes out without the closing screen, so "Configuration Saved." is not shown for a
  // file that could not be created.
  if (saved == data::ConfigSaveResult::CreateFailed) {
    s.Write(data::kConfigWriteError);
    s.Write("\r\n");
    host::EndProgram(0);
  }
  s.ClearWindow();
  SetColor(s, state.config.BorderColor);
  s.Write(common::RepeatChar(79, '\xC4'));
  s.Write("\r\n");
  // WriteClassColoured stays on its row, so the line end is written separately.
  WriteClassColoured(state, " Pollark Setup v" + std::string(kVersion));
  s.Write("\r\n");
  WriteClassColoured(state, " Configuration Saved.");
  s.Write("\r\n");
  SetColor(s, state.config.BorderColor);
  s.Write(common::RepeatChar(79, '\xC4'));
  s.Write("\r\n");
  host::EndProgram(0);
}

}  // namespace setup
