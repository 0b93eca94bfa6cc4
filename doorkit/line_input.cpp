// The line editors: typing appends, backspace removes the last character,
// Ctrl-Y clears, Enter accepts. Keys come from WaitKey, so the caller and
// the sysop type alike; echo goes to both screens.

#include <algorithm>

#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"
#include "doorkit/numbers.h"

namespace doorkit {
namespace {

constexpr uint8_t kEnter = 13, kBackspace = 8, kEsc = 27, kDel = 127, kCtrlY = 25;
constexpr std::string_view kRubOut = "\b \b";

std::string RubOut(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += kRubOut;
  return text;
}

// Keys until Enter, echoed: a printable key joins `text` when `accept`
// returns true for it (and echoes as typed); Backspace takes the last
// character back, Ctrl-Y all of them.
template <class Accept>
void EditUntilEnter(Kit& kit, std::string& text, Accept accept) {
  for (;;) {
    uint8_t c = kit.WaitKey();
    if (c == kEsc) {
      // A cursor or function key is one key the editor has no use for, not
      // "[D" typed into the text; Esc alone does nothing here.
      EscapeKey escape = ReadAfterEsc(kit);
      if (escape.kind != EscapeKey::Kind::Other) continue;
      c = escape.key;
    }
    if (c == kEnter) return;
    if (c >= 32 && c <= 126) {
      if (accept(static_cast<char>(c))) kit.SendString(std::string(1, static_cast<char>(c)));
    } else if (c == kBackspace || c == kDel) {  // today's terminals send DEL for Backspace
      if (!text.empty()) {
        text.pop_back();
        kit.SendString(kRubOut);
      }
    } else if (c == kCtrlY) {
      kit.SendString(RubOut(text.size()));
      text.clear();
    }
  }
}

}  // namespace

void Kit::SaveColors() {
  StatusPreamble();
  uint8_t attribute = Screen().Attribute();
  savedFg_ = attribute % 16;
  savedBg_ = (attribute / 16) % 8;
}

void Kit::RestoreColors() {
  StatusPreamble();
  if (Info.AnsiEnabled)
    SendString(std::string(ColorCodes[static_cast<size_t>(savedFg_)]) +
               std::string(ColorCodes[static_cast<size_t>(40 + savedBg_)]));
}

std::string Kit::InputLine(int maxLength, std::string_view initial) {
  size_t most = static_cast<size_t>(std::clamp(maxLength, 0, 255));
  StatusPreamble();
  SaveColors();
  std::string result(initial);
  if (Info.AnsiEnabled) {
    SetColors(FieldForeground & 15, FieldBackground & 7);
    SendString(std::string(most, ' ') + "\x1b[" + std::to_string(most) + "D");
  }
  SendString(result);
  EditUntilEnter(*this, result, [&](char c) {
    if (result.size() >= most) return false;
    result.push_back(c);
    return true;
  });
  SendLine("");
  RestoreColors();
  return result;
}

std::string Kit::InputNumber(std::string_view maxText, std::string_view initial) {
  StatusPreamble();
  SaveColors();
  std::string result(initial);
  if (result == "0") result.clear();
  size_t width = maxText.size();
  int32_t most = -1;
  if (!ParseLong(maxText, most)) most = -1;
  if (Info.AnsiEnabled) {
    SendString(std::string(ColorCodes[static_cast<size_t>(FieldForeground & 15)]) +
               std::string(ColorCodes[static_cast<size_t>(40 + (FieldBackground & 7))]) +
               std::string(width, ' '));
    SendString("\x1b[" + std::to_string(width) + "D");
  }
  SendString(result);
  EditUntilEnter(*this, result, [&](char c) {
    if (c < '0' || c > '9') return false;
    if (c == '0' && (result.empty() || result == "0")) return false;  // no leading zero
    std::string candidate = result + c;
    int32_t value = 0;
    // A candidate too long for 32 bits is refused, not read as -1.
    if (!ParseLong(candidate, value) || value > most) return false;
    result = candidate;
    return true;
  });
  RestoreColors();
  // Appended rather than assigned: GCC 12 at -O3 reports a false overlap
  // (-Wrestrict) for assigning the literal here.
  if (result.empty()) result.push_back('0');
  return result;
}

}  // namespace doorkit
