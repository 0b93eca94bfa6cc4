// The line editors: typing appends, backspace removes the last character,
// Ctrl-Y clears, Enter accepts. Keys come from WaitKey, so the caller and
// the sysop type alike; echo goes to both screens.

#include <algorithm>

#include "doorkit/init_dorvik.h"
#include "doorkit/kit.h"

namespace doorkit {
namespace {

constexpr uint8_t kEnter = 13, kBackspace = 8, kCtrlY = 25;
constexpr std::string_view kRubOut = "\b \b";

std::string RubOut(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += kRubOut;
  return text;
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
  for (;;) {
    uint8_t c = WaitKey();
    if (c == kEnter) break;
    if (c >= 32 && c <= 126) {
      if (result.size() < most) {
        result.push_back(static_cast<char>(c));
        SendString(std::string(1, static_cast<char>(c)));
      }
    } else if (c == kBackspace) {
      if (!result.empty()) {
        result.pop_back();
        SendString(kRubOut);
      }
    } else if (c == kCtrlY) {
      SendString(RubOut(result.size()));
      result.clear();
    }
  }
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
  for (;;) {
    uint8_t c = WaitKey();
    if (c == kEnter) break;
    if (c >= '0' && c <= '9') {
      if (c == '0' && (result.empty() || result == "0")) continue;  // no leading zero
      std::string candidate = result + static_cast<char>(c);
      int32_t value = 0;
      // A candidate too long for 32 bits is refused, not read as -1.
      if (ParseLong(candidate, value) && value <= most) {
        result = candidate;
        SendString(std::string(1, static_cast<char>(c)));
      }
    } else if (c == kBackspace) {
      if (!result.empty()) {
        result.pop_back();
        SendString(kRubOut);
      }
    } else if (c == kCtrlY) {
      SendString(RubOut(result.size()));
      result.clear();
    }
  }
  RestoreColors();
  if (result.empty()) result = "0";
  return result;
}

}  // namespace doorkit
