// F10: the sysop's chat with the caller. It reads through WaitKey, so the
// status bar, the time limit, the carrier and the other function keys keep
// working (F8 opens the shell and comes back here).

#include "doorkit/sysop_chat.h"

#include <string>

#include "doorkit/kit.h"

namespace doorkit {
namespace {

constexpr char kChatColor[] = "\x1b[1;34m";  // bright blue: all chat text
constexpr char kWhite[] = "\x1b[1;37m";
constexpr size_t kWrapColumn = 79;

void Send(Kit& kit, std::string_view text) { kit.SendString(text); }

}  // namespace

void SysopChat(Kit& kit) {
  CallInfo& info = kit.Info;
  if (info.InChat) return;  // F10 inside the chat
  info.InChat = true;
  size_t col = 0;
  std::string line;
  std::string carry;

  if (info.AnsiEnabled) Send(kit, std::string("\x1b[0m") + kWhite);
  kit.SendLine("");
  kit.SendLine("SysOp breaking in for chat...");
  kit.SendLine("");
  if (info.AnsiEnabled) Send(kit, kChatColor);

  for (;;) {
    uint8_t key = kit.WaitKey();
    bool fromCaller = info.LastKeyRemote;
    if (key == 27 && !fromCaller) break;  // only the sysop ends the chat

    if (key == 8 || key == 127) {  // DEL is many terminals' Backspace
      if (col == 0) continue;
      Send(kit, "\b \b");
      --col;
      if (!line.empty()) line.pop_back();
    } else if (key == 13) {
      Send(kit, "\r\n");
      col = 0;
      line.clear();
      if (!carry.empty()) {
        line = carry;
        carry.clear();
        col = line.size();
        Send(kit, line);
      }
    } else if (key >= 32 && key <= 126) {
      // The caller's terminal may have changed colour on its own.
      if (fromCaller && info.AnsiEnabled) Send(kit, kChatColor);
      char ch = static_cast<char>(key);
      Send(kit, std::string_view(&ch, 1));
      ++col;
      line.push_back(ch);
      if (col == kWrapColumn) {
        // The word that reached the edge moves to the next line, with a
        // space typed as the last character. A line whose only space is
        // that last character has no word to keep: it is broken where it
        // stands, so the next line starts short enough to wrap again.
        size_t space = line.find(' ');
        if (space != std::string::npos && space + 1 < line.size()) {
          do {
            Send(kit, "\b \b");
            carry.insert(carry.begin(), line.back());
            line.pop_back();
          } while (!line.empty() && line.back() != ' ');
        }
        line = carry;
        carry.clear();
        col = line.size();
        Send(kit, "\r\n" + line);
      }
    }
    // Anything else (the caller's Esc, controls, 128-255) is ignored.
  }

  if (info.AnsiEnabled) Send(kit, kWhite);
  kit.SendLine("");
  kit.SendLine("SysOp chat mode ended...");
  kit.SendLine("");
  info.InChat = false;
}

}  // namespace doorkit
