#pragma once
// PLARK.CFG: one 256-byte ConfigRecord, scrambled on disk. Written only by
// the setup, at its normal end; read by the setup and the door at start.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace data {

inline constexpr std::string_view kConfigFileName = "PLARK.CFG";
// What the setup writes on its own line when PLARK.CFG cannot be written.
inline constexpr std::string_view kConfigWriteError = "Error writing configuration file";

// Added to the last byte by ScrambleRecord. Files scrambled with another
// value read back as garbage, so it never changes.
inline constexpr uint8_t kScrambleTail = 0x5A;

// A default-made record holds the defaults the setup starts from.
struct ConfigRecord {
  static constexpr size_t kSize = 256;
  static constexpr size_t kReserved20Offset = 20;
  static constexpr size_t kMaxBoothsOffset = 63;
  static constexpr size_t kMaxAnswersOffset = 65;
  static constexpr size_t kPackPendingOffset = 66;
  static constexpr size_t kInactivityDaysOffset = 67;
  static constexpr size_t kMinSecToAddOffset = 68;
  static constexpr size_t kReserved70Offset = 70;

  uint8_t ShadeColor = 9;       // 0
  uint8_t FrameColor1 = 15;     // 1
  uint8_t FrameColor2 = 11;     // 2
  uint8_t FrameColor3 = 3;      // 3, not editable in the setup
  uint8_t FrameColor4 = 9;      // 4
  uint8_t FrameColor5 = 1;      // 5
  uint8_t NormalColor = 15;     // 6
  uint8_t HighlightColor = 9;   // 7
  uint8_t BorderColor = 1;      // 8
  uint8_t HotkeyColor = 11;     // 9
  uint8_t UpperColor = 15;      // 10
  uint8_t LowerColor = 7;       // 11
  uint8_t DigitColor = 11;      // 12
  uint8_t SymbolColor = 9;      // 13
  uint8_t InputColor = 15;      // 14
  uint8_t InputBackColor = 1;   // 15, background 0-7
  uint8_t BarUpperColor = 11;   // 16
  uint8_t BarLowerColor = 15;   // 17
  uint8_t BarBackColor = 1;     // 18, background 0-7
  uint8_t ProfanityFilter = 0;  // 19
  std::array<uint8_t, kMaxBoothsOffset - kReserved20Offset> Reserved20{};  // 20-62, kept as read
  int16_t MaxBooths = 20;                                                  // 63-64
  uint8_t MaxAnswers = 12;                                                 // 65
  uint8_t PackPending = 0;                                                 // 66
  uint8_t InactivityDays = 60;                                             // 67
  uint16_t MinSecToAdd = 0;                                                // 68-69
  std::array<uint8_t, kSize - kReserved70Offset> Reserved70{};             // 70-255, kept as read

  static ConfigRecord Decode(std::span<const uint8_t, kSize> bytes);
  void Encode(std::span<uint8_t, kSize> bytes) const;
  bool operator==(const ConfigRecord&) const = default;
};

static_assert(ConfigRecord::kMaxBoothsOffset - ConfigRecord::kReserved20Offset == 43);
static_assert(ConfigRecord::kSize - ConfigRecord::kReserved70Offset == 186);

// Colour values as table indexes: the setup writes 0-15 and 0-7 only, but a
// hand-edited file may hold anything, and the tables have 16 and 8 entries.
inline uint8_t ForegroundIndex(uint8_t color) { return color & 0x0F; }
inline uint8_t BackgroundIndex(uint8_t color) { return color & 0x07; }

// (a + b) brought into 0-255 by whole steps of 256.
uint8_t AddWrapped(uint8_t a, int b);

// Encoded byte k = plain k + plain k+1 (mod 256), the last byte plus the
// tail constant. Unscramble inverts it exactly, whatever the contents.
void ScrambleRecord(uint8_t* bytes, size_t n);
void UnscrambleRecord(uint8_t* bytes, size_t n);

// The setup's load: the defaults, scrambled, overlaid with as much of the
// file as can be read, then unscrambled. No file gives the defaults; a short
// file gives its bytes decoded against the defaults after the cut.
ConfigRecord LoadSetupConfig(std::string_view fileName = kConfigFileName);

// The door's load. NotFound when the file cannot be opened (the door offers
// to run the setup); a file shorter than a record is run-time error 100.
enum class DoorConfigLoad { Loaded, NotFound };
DoorConfigLoad LoadDoorConfig(ConfigRecord& config, std::string_view fileName = kConfigFileName);

// Removes a PLARK.CF$ that a setup killed before its rename left behind
// (one whose lock no process holds). True when it did.
bool RemoveInterruptedSave(std::string_view fileName = kConfigFileName);

// The setup's save. The record goes to a fresh file that replaces PLARK.CFG
// only once written whole and synced, so a setup that dies on the way (in
// the packing dialog, say) leaves the old file as it was. CreateFailed when
// the file cannot be written (nothing changed, packing not offered: the
// setup writes kConfigWriteError and ends with code 0). When PackPending is
// set, `packingDialog` runs first and may clear it. Later write failures are
// run-time I/O errors. `config` itself is left as it was, plain.
enum class ConfigSaveResult { Saved, CreateFailed };
using PackingDialog = std::function<void(ConfigRecord& config)>;
ConfigSaveResult SaveSetupConfig(ConfigRecord& config, const PackingDialog& packingDialog,
                                 std::string_view fileName = kConfigFileName);

}  // namespace data
