/*
 * Converts the configuration record to and from its 256 bytes, scrambles those bytes, and loads
 * and saves them. A load reads the block, unscrambles it and decodes it; a save encodes,
 * scrambles, writes a temporary file and renames it over the old one. The lock on that temporary
 * file tells a save in progress from a leftover, which is what RemoveInterruptedSave tests.
 */
#include "data/config_record.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "host/dos_file.h"
#include "host/exit.h"
#include "host/process_signals.h"

namespace data {

namespace {

// The 8-bit fields at bytes 0-19, in file order.
template <typename Record>
auto ByteFields(Record& c) {
  // Decode and Encode both walk this list, so its order is the file layout: swapping two entries
  // would swap those settings in existing files.
  return std::array{
      &c.ShadeColor,     &c.FrameColor1,   &c.FrameColor2,    &c.FrameColor3,  &c.FrameColor4,
      &c.FrameColor5,    &c.NormalColor,   &c.HighlightColor, &c.BorderColor,  &c.HotkeyColor,
      &c.UpperColor,     &c.LowerColor,    &c.DigitColor,     &c.SymbolColor,  &c.InputColor,
      &c.InputBackColor, &c.BarUpperColor, &c.BarLowerColor,  &c.BarBackColor, &c.ProfanityFilter,
  };
}

}  // namespace

// This checks the number of entries only; their order has to be kept by hand.
static_assert(std::tuple_size_v<decltype(ByteFields(std::declval<ConfigRecord&>()))> ==
              ConfigRecord::kReserved20Offset);

ConfigRecord ConfigRecord::Decode(std::span<const uint8_t, kSize> bytes) {
  ConfigRecord c;
  size_t i = 0;
  for (uint8_t* field : ByteFields(c)) *field = bytes[i++];
  std::copy_n(bytes.begin() + kReserved20Offset, c.Reserved20.size(), c.Reserved20.begin());
  // Low byte first, whatever the machine's own order; the cast makes the bytes FF FF read as -1.
  c.MaxBooths = static_cast<int16_t>(bytes[kMaxBoothsOffset] | bytes[kMaxBoothsOffset + 1] << 8);
  c.MaxAnswers = bytes[kMaxAnswersOffset];
  c.PackPending = bytes[kPackPendingOffset];
  c.InactivityDays = bytes[kInactivityDaysOffset];
  c.MinSecToAdd =
      static_cast<uint16_t>(bytes[kMinSecToAddOffset] | bytes[kMinSecToAddOffset + 1] << 8);
  std::copy_n(bytes.begin() + kReserved70Offset, c.Reserved70.size(), c.Reserved70.begin());
  return c;
}

void ConfigRecord::Encode(std::span<uint8_t, kSize> bytes) const {
  size_t i = 0;
  for (const uint8_t* field : ByteFields(*this)) bytes[i++] = *field;
  std::copy(Reserved20.begin(), Reserved20.end(), bytes.begin() + kReserved20Offset);
  auto maxBooths = static_cast<uint16_t>(MaxBooths);
  bytes[kMaxBoothsOffset] = static_cast<uint8_t>(maxBooths & 0xFF);
  bytes[kMaxBoothsOffset + 1] = static_cast<uint8_t>(maxBooths >> 8);
  bytes[kMaxAnswersOffset] = MaxAnswers;
  bytes[kPackPendingOffset] = PackPending;
  bytes[kInactivityDaysOffset] = InactivityDays;
  bytes[kMinSecToAddOffset] = static_cast<uint8_t>(MinSecToAdd & 0xFF);
  bytes[kMinSecToAddOffset + 1] = static_cast<uint8_t>(MinSecToAdd >> 8);
  std::copy(Reserved70.begin(), Reserved70.end(), bytes.begin() + kReserved70Offset);
}

uint8_t AddWrapped(uint8_t a, int b) {
  // The remainder keeps the sign of b, so the sum ends between -255 and 255 and one added 256 is
  // enough: 10 and -20 give -10, then 246.
  int sum = (static_cast<int>(a) + b % 256) % 256;
  return static_cast<uint8_t>(sum < 0 ? sum + 256 : sum);
}

void ScrambleRecord(uint8_t* bytes, size_t n) {
  if (n == 0) return;
  // Going upward, each byte is added to a neighbour that is still plain. The bytes 1, 2, 3 become
  // 3, 5, 93, the last one by the tail constant.
  for (size_t k = 0; k + 1 < n; ++k) bytes[k] = AddWrapped(bytes[k], bytes[k + 1]);
  bytes[n - 1] = AddWrapped(bytes[n - 1], kScrambleTail);
}

void UnscrambleRecord(uint8_t* bytes, size_t n) {
  if (n == 0) return;
  bytes[n - 1] = AddWrapped(bytes[n - 1], -kScrambleTail);
  // Runs downward because the neighbour must be plain again before it is subtracted: 93, 5, 3 give
  // 3, then 5 - 3 = 2, then 3 - 2 = 1. Testing k before lowering it lets the unsigned index stop
  // after 0.
  for (size_t k = n - 1; k-- > 0;) bytes[k] = AddWrapped(bytes[k], -bytes[k + 1]);
}

ConfigRecord LoadSetupConfig(std::string_view fileName) {
  std::array<uint8_t, ConfigRecord::kSize> bytes{};
  ConfigRecord{}.Encode(bytes);
  ScrambleRecord(bytes.data(), bytes.size());
  host::DosFile file;
  if (file.TryOpen(fileName, host::DosFile::Mode::ReadOnly, ConfigRecord::kSize) == 0) {
    // A short read leaves the rest of the scrambled defaults in place.
    file.ReadSome(bytes.data(), 1);
    file.Close();
  }
  // Decoding starts at the end, so after a short read the defaults past the cut come out exact.
  // Where the first lost byte differed from its default, the difference carries into the bytes
  // before the cut, added and subtracted in turn.
  UnscrambleRecord(bytes.data(), bytes.size());
  return ConfigRecord::Decode(bytes);
}

DoorConfigLoad LoadDoorConfig(ConfigRecord& config, std::string_view fileName) {
  host::DosFile file;
  if (file.TryOpen(fileName, host::DosFile::Mode::ReadOnly, ConfigRecord::kSize) != 0)
    return DoorConfigLoad::NotFound;
  std::array<uint8_t, ConfigRecord::kSize> bytes{};
  file.Read(bytes.data(), 1);  // short: run-time error 100
  file.Close();
  UnscrambleRecord(bytes.data(), bytes.size());
  // Assigned only after a full record was read; on NotFound the caller's record is untouched.
  config = ConfigRecord::Decode(bytes);
  return DoorConfigLoad::Loaded;
}

namespace {

// PLARK.CFG -> PLARK.CF$, beside it.
std::string TemporaryName(std::string_view fileName) {
  std::string name(fileName);
  if (name.empty() || name.back() == '/' || name.back() == '\\') return name + "PLARK.CF$";
  // Only the last character changes, so the file stays in the same directory for the rename. A
  // name already ending in "$" gets "~", or the temporary file would be the target itself.
  name.back() = name.back() == '$' ? '~' : '$';
  return name;
}

// Erases the half-written file if the program ends before the rename.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(std::string name)
      : name_(std::move(name)), onExit_([name = name_] { host::EraseFile(name); }) {
    // A SIGTERM ends the program without the exit chain.
    signalToken_ = host::GuardTemporaryFile(host::ResolvePath(name_).c_str());
  }
  ~TemporaryFileGuard() { host::ForgetTemporaryFile(signalToken_); }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  // Must stay declared before onExit_, whose handler copies it during construction.
  std::string name_;
  host::ExitHandlerScope onExit_;
  int signalToken_ = -1;
};

}  // namespace

bool RemoveInterruptedSave(std::string_view fileName) {
  const std::string temporary = TemporaryName(fileName);
  if (!host::FileExists(temporary)) return false;
  host::DosFile file;
  if (file.TryOpen(temporary, host::DosFile::Mode::Reset, ConfigRecord::kSize) != 0) return false;
  auto lock = file.TryLockWhole();
  if (!lock.Held()) return false;  // a setup is saving right now
  // PLARK.CFG is as it was before the save began: the rename never came.
  const bool erased = host::EraseFile(temporary) == 0;
  // The lock is kept until the erase has been tried, so the finding that no setup is saving still
  // holds at that moment.
  lock.Release();
  file.Close();
  return erased;
}

ConfigSaveResult SaveSetupConfig(ConfigRecord& config, const PackingDialog& packingDialog,
                                 std::string_view fileName) {
  // A PLARK.CFG the sysop made read-only stays as it is, as DOS would have
  // refused to truncate it.
  if (host::FileExists(fileName)) {
    host::DosFile probe;
    // The later rename could replace even a read-only file, so write permission has to be asked
    // for here.
    if (probe.TryOpen(fileName, host::DosFile::Mode::Reset, ConfigRecord::kSize) != 0 ||
        !probe.IsWritable())
      return ConfigSaveResult::CreateFailed;
  }
  std::string temporary = TemporaryName(fileName);
  host::DosFile file;
  if (file.TryOpen(temporary, host::DosFile::Mode::Rewrite, ConfigRecord::kSize) != 0)
    return ConfigSaveResult::CreateFailed;
  TemporaryFileGuard guard(temporary);
  // Held while the file lives, so that a setup starting meanwhile sees it is
  // no leftover.
  auto lock = file.LockWhole();

  // Runs before Encode, so a PackPending cleared by the dialog is saved as cleared. An empty
  // function skips the dialog and leaves the flag set.
  if (config.PackPending != 0 && packingDialog) packingDialog(config);

  std::array<uint8_t, ConfigRecord::kSize> bytes{};
  config.Encode(bytes);
  ScrambleRecord(bytes.data(), bytes.size());
  // From here to the rename a signal waits: the new settings land whole.
  host::TerminationDeferred deferred;
  file.Write(bytes.data(), 1);
  // The data must be on disk before the rename, or a power loss could leave the new name on an
  // incomplete file.
  file.Sync();
  lock.Release();
  file.Close();
  // Until this step the old settings are still whole under their own name; the rename is what
  // makes the save count.
  if (int err = host::RenameFile(temporary, fileName); err != 0) host::RunTimeError(err, fileName);
  return ConfigSaveResult::Saved;
}

}  // namespace data
