/*
 * Runs the main menu as a loop: light the current item, wait for a command, put the item back to
 * plain, then move, open a screen or leave. The frame and the plain items come from
 * ShowMainMenuScreen, so only the one bar is drawn here, and the whole menu is redrawn after help,
 * a list or booth creation has used the screen. The position, 1 to 4, is a local of the loop and
 * survives those calls, so the caller comes back to the item just used.
 */
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "door/booth_list.h"
#include "door/create_booth.h"
#include "door/door_app.h"
#include "door/screens.h"
#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"

namespace door {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr uint8_t kEscKey = 27;

struct MenuItem {
  int column;
  int row;
  std::string_view plain;
};
// Column and row have to land on the text ShowMainMenuScreen centres in its box, since the bar is
// painted over that text and back.
constexpr std::array<MenuItem, 4> kItems = {{{30, 11, " Vote on Existing Topics "},
                                             {33, 12, " View Vote Results "},
                                             {34, 13, " Enter New Topic "},
                                             {35, 14, " Return to BBS "}}};

// The selected bar: pieces in BarUpperColor (true) or BarLowerColor.
struct BarPiece {
  bool upper;
  std::string_view text;
};
// An item's pieces joined must equal its plain text, or DrawPlain would leave bits of the bar
// behind.
const std::array<std::vector<BarPiece>, 4> kBars = {{
    {{true, " V"},
     {false, "ote on "},
     {true, "E"},
     {false, "xisting "},
     {true, "T"},
     {false, "opics "}},
    {{true, " V"}, {false, "iew "}, {true, "V"}, {false, "ote "}, {true, "R"}, {false, "esults "}},
    {{true, " E"}, {false, "nter "}, {true, "N"}, {false, "ew "}, {true, "T"}, {false, "opic "}},
    {{true, " R"}, {false, "eturn to "}, {true, "BBS "}},
}};

enum class Command { Up, Down, Space, Enter, Esc };

Command ReadCommand(doorkit::Kit& kit) {
  for (;;) {
    uint8_t key = common::UpperChar(kit.WaitKey());
    if (key == kEscKey) {
      doorkit::EscapeKey escape = doorkit::ReadAfterEsc(kit);
      // Esc without a sequence after it leaves the menu; a sequence whose key is neither A nor B
      // is dropped and the wait goes on.
      if (escape.kind != doorkit::EscapeKey::Kind::Sequence) return Command::Esc;
      if (common::UpperChar(escape.key) == 'A') return Command::Up;
      if (common::UpperChar(escape.key) == 'B') return Command::Down;
      continue;
    }
    switch (key) {
      case '8': return Command::Up;
      case '2': return Command::Down;
      case '\r': return Command::Enter;
      case ' ': return Command::Space;
      default: break;
    }
  }
}

void DrawSelected(Door& door, int position) {
  const ColorSet& c = door.colors;
  const MenuItem& item = kItems[static_cast<size_t>(position - 1)];
  std::string text;
  for (const BarPiece& piece : kBars[static_cast<size_t>(position - 1)])
    text += (piece.upper ? c.BarUpperColor : c.BarLowerColor) + c.BarBackColor +
            std::string(piece.text);
  door.kit.MoveCursor(item.column, item.row);
  door.out.ShowText(text);
}

void DrawPlain(Door& door, int position) {
  const MenuItem& item = kItems[static_cast<size_t>(position - 1)];
  door.kit.MoveCursor(item.column, item.row);
  door.out.ShowText(std::string(kReset) + door.colors.NormalColor + std::string(item.plain));
}

}  // namespace

void MainMenu(Door& door) {
  doorkit::Kit& kit = door.kit;
  // Taken once, so the drawing, the skipping and Enter agree for as long as the menu runs.
  const bool open = MayAddTopics(door);
  ShowMainMenuScreen(door.out, open);
  int position = 1;
  for (;;) {
    DrawSelected(door, position);
    kit.MoveCursor(44, 20);
    Command command = ReadCommand(kit);
    DrawPlain(door, position);
    switch (command) {
      case Command::Up:
        position = position == 1 ? 4 : position - 1;
        // A closed item 3 is stepped over in the direction of travel: Up from 4 gives 3, then 2;
        // Down from 2 gives 3, then 4.
        if (position == 3 && !open) position = 2;
        break;
      case Command::Down:
        position = position == 4 ? 1 : position + 1;
        if (position == 3 && !open) position = 4;
        break;
      case Command::Space:
        ShowHelpScreen(door);
        door.out.ShowText(kReset);
        ShowMainMenuScreen(door.out, open);
        break;
      case Command::Esc: return;
      case Command::Enter:
        if (position == 4) return;
        ShowWorkScreen(door.out);
        if (position == 3) {
          if (open) CreateBooth(door);
          kit.ClearScreen();
          door.out.ShowText(kReset);
        } else {
          BoothList(door, position == 1 ? ListMode::Vote : ListMode::Results);
          door.out.ShowText(kReset);
          kit.ClearScreen();
        }
        ShowMainMenuScreen(door.out, open);
        break;
    }
  }
}

}  // namespace door
