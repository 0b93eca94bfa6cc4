/*
 * Builds the node's records as byte strings and checks the contents of its four files against each
 * other, collecting a line of text for each fault instead of stopping at the first. The writers
 * and CheckNode share one set of offsets and small byte helpers, so a changed offset moves both
 * sides together. CheckNode must go through the users first, because a caller's record number is
 * also the index of that caller's Voted byte in every booth. Booths are then held against that
 * list, the answer file and Expected, and the configuration comes last. No file is opened here and
 * no state is kept between calls.
 */
#pragma once
// The node's data files read and written byte by byte from their record
// layouts alone, without the programs' own record code, so a fault shared
// by writer and reader cannot hide itself. Used to build a node and to
// check one that programs were killed on.

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace harness::layout {

constexpr size_t kBoothSize = 2560, kUserSize = 512, kConfigSize = 256;
// The fields abut. A text is a length byte plus 60 or 30 bytes, so the question starts at 61 and
// the creator at 122. From 153, 64 positions of 4 bytes end at 409, 64 counts of 2 bytes end at
// 537, and after the AllowNew byte 2000 flags end at 2538.
constexpr size_t kTopicAt = 0, kQuestionAt = 61, kCreatorAt = 122, kAnswerPosAt = 153,
                 kVoteCountAt = 409, kAllowNewAt = 537, kVotedAt = 538, kReservedAt = 2538;
constexpr size_t kSlots = 64, kVotedSlots = 2000;
constexpr size_t kUserNameAt = 0, kLastUsedAt = 31;
constexpr size_t kPackPendingAt = 66;
// The programs' build-time tail constant of the configuration scrambling.
constexpr uint8_t kScrambleTail = 0x5A;

// The cast matters where char is signed: without it a byte such as 0xFF would widen to -1 and
// spoil the shifts and comparisons below. There is no range check, so callers test the size first.
inline uint8_t Byte(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]); }
inline uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(Byte(s, at) | Byte(s, at + 1) << 8);
}
inline int32_t Le32(const std::string& s, size_t at) {
  // Each byte becomes unsigned before its shift, since a high byte of 0x80 or more shifted by 24
  // would not fit a signed int. FF FF FF FF reads as -1, the mark of an unused answer slot.
  return static_cast<int32_t>(
      static_cast<uint32_t>(Byte(s, at)) | static_cast<uint32_t>(Byte(s, at + 1)) << 8 |
      static_cast<uint32_t>(Byte(s, at + 2)) << 16 | static_cast<uint32_t>(Byte(s, at + 3)) << 24);
}
inline void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}
// Writes a length byte and the text, leaving the rest of the field as it was. The width is not
// checked: the text has to fit its field, or it runs into the next one, and near the record's end
// the string would grow.
inline void PutCounted(std::string& s, size_t at, const std::string& text) {
  s[at] = static_cast<char>(text.size());
  s.replace(at + 1, text.size(), text);
}

// Bytes as hex, for reports: "03 59 65 73".
inline std::string Hex(const std::string& s, size_t at, size_t n) {
  std::string out;
  char cell[4];
  // The run is clipped at the end of the string, so a report on a truncated file may ask for more
  // bytes than there are.
  for (size_t i = at; i < at + n && i < s.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02X", Byte(s, i));
    if (!out.empty()) out += ' ';
    out += cell;
  }
  return out;
}

// DOS packed date and time: the time word, then the date word.
inline uint32_t PackedDate(int year, int month, int day, int hour = 12) {
  // Minutes and seconds stay zero. For 5 March 2024 at 12 the time word is 12 << 11 = 0x6000 and
  // the date word 44 << 9 | 3 << 5 | 5 = 0x5865, giving 0x58656000. Years before 1980 do not fit
  // the format.
  uint32_t time = static_cast<uint32_t>(hour) << 11;
  uint32_t date = static_cast<uint32_t>(year - 1980) << 9 | static_cast<uint32_t>(month) << 5 |
                  static_cast<uint32_t>(day);
  return time | date << 16;
}
inline uint32_t PackedToday() {
  // The day is taken in UTC and the hour is left at the default noon, so two calls on the same UTC
  // day give the same value.
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return PackedDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
}

// ---- Writing -------------------------------------------------------------
inline std::string BoothBytes(const std::string& topic, const std::string& question,
                              const std::string& creator, const std::vector<int32_t>& positions,
                              const std::vector<uint16_t>& votes, bool allowNew,
                              const std::vector<size_t>& votedBy) {
  // Zero fill gives unused votes, flags and text tails their resting value. Votes may hold at most
  // 64 entries and votedBy only indexes below 2000, as neither is clipped; positions past 64 are
  // ignored.
  std::string r(kBoothSize, '\0');
  PutCounted(r, kTopicAt, topic);
  PutCounted(r, kQuestionAt, question);
  PutCounted(r, kCreatorAt, creator);
  // Unused slots need an explicit -1, because 0 is a valid position: the first byte of the answer
  // file.
  for (size_t j = 0; j < kSlots; ++j)
    Put32(r, kAnswerPosAt + 4 * j, j < positions.size() ? positions[j] : -1);
  for (size_t j = 0; j < votes.size(); ++j) Put16(r, kVoteCountAt + 2 * j, votes[j]);
  r[kAllowNewAt] = allowNew ? 1 : 0;
  for (size_t u : votedBy) r[kVotedAt + u] = 1;
  return r;
}

inline std::string UserBytes(const std::string& name, uint32_t lastUsed) {
  std::string r(kUserSize, '\0');
  PutCounted(r, kUserNameAt, name);
  Put32(r, kLastUsedAt, static_cast<int32_t>(lastUsed));
  return r;
}

inline std::string Scramble(std::string plain) {
  // Going forward, each byte is added to a neighbour that is still plain; the last one has no
  // neighbour and takes the tail constant. Bytes 01 02 become 03 5C. The string must not be empty.
  for (size_t k = 0; k + 1 < plain.size(); ++k)
    plain[k] = static_cast<char>(Byte(plain, k) + Byte(plain, k + 1));
  plain.back() = static_cast<char>(Byte(plain, plain.size() - 1) + kScrambleTail);
  return plain;
}
inline std::string Unscramble(std::string coded) {
  // Decoding has to start at the end, as each byte needs its right neighbour already decoded: 03
  // 5C gives 5C - 5A = 02, then 03 - 02 = 01.
  coded.back() = static_cast<char>(Byte(coded, coded.size() - 1) - kScrambleTail);
  for (size_t k = coded.size() - 1; k-- > 0;)
    coded[k] = static_cast<char>(Byte(coded, k) - Byte(coded, k + 1));
  return coded;
}

// ---- Checking ------------------------------------------------------------

// What the files must show, besides their own consistency.
struct Expected {
  std::string configPlain;  // PLARK.CFG as written, decoded; only PackPending may change
  // The answers every booth of this topic starts with; topics not listed
  // are not booths of this node.
  std::map<std::string, std::vector<std::string>> firstAnswers;
  // Whether `text` is an own answer a caller may have added to `topic`.
  std::function<bool(const std::string& topic, const std::string& text)> ownAnswerFits;
  // Votes and own answers the callers' screens confirmed, by UpperKey of
  // the caller's name.
  std::map<std::string, std::set<std::string>> confirmedVotes;
  // Each pair is the topic, then the answer's text. Both are compared exactly, case included,
  // unlike the caller's name used as the key.
  std::map<std::string, std::set<std::pair<std::string, std::string>>> confirmedOthers;
};

inline std::string UpperKey(std::string name) {
  // Only ASCII letters change, whatever the locale; other bytes pass through. Keys in Expected
  // must have this form or their lookups miss.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Every broken invariant, one line each naming the file, the record and the
// bytes; empty when the node is sound.
inline std::vector<std::string> CheckNode(const std::string& dat, const std::string& asw,
                                          const std::string& usr, const std::string& cfg,
                                          bool cfgExists, const Expected& e) {
  std::vector<std::string> bad;
  auto fault = [&bad](const std::string& what) { bad.push_back(what); };
  // Reads a counted text only if its length byte fits the field; otherwise `text` keeps what it
  // held.
  auto counted = [](const std::string& s, size_t at, size_t width, std::string& text) {
    size_t n = Byte(s, at);
    if (n > width) return false;
    text = s.substr(at + 1, n);
    return true;
  };

  // PLARK.USR: whole records, a name each, every name once.
  if (usr.size() % kUserSize != 0)
    fault("PLARK.USR: " + std::to_string(usr.size()) + " bytes, not whole 512-byte records (" +
          std::to_string(usr.size() % kUserSize) + " bytes of a record at " +
          std::to_string(usr.size() - usr.size() % kUserSize) + ")");
  std::vector<std::string> users;
  std::map<std::string, size_t> seen;
  // Only whole records are visited; a partial one at the end has been reported above.
  for (size_t at = 0; at + kUserSize <= usr.size(); at += kUserSize) {
    const size_t index = at / kUserSize;
    std::string name;
    if (!counted(usr, at + kUserNameAt, 30, name) || name.empty())
      fault("PLARK.USR record " + std::to_string(index) + ": name bytes " + Hex(usr, at, 8));
    // A record with a broken name is still added, so that positions in `users` stay equal to
    // record numbers.
    users.push_back(name);
    // emplace keeps the first record under a name, so the report can give both numbers. Names
    // differing only in ASCII case count as the same.
    auto [it, fresh] = seen.emplace(UpperKey(name), index);
    if (!fresh)
      fault("PLARK.USR: \"" + name + "\" twice, records " + std::to_string(it->second) + " and " +
            std::to_string(index));
  }

  // PLARK.DAT: whole records, each sound, its votes matching its flags, its
  // answers whole strings of its own.
  if (dat.size() % kBoothSize != 0)
    fault("PLARK.DAT: " + std::to_string(dat.size()) + " bytes, not whole 2560-byte records (" +
          std::to_string(dat.size() % kBoothSize) + " bytes of a record at " +
          std::to_string(dat.size() - dat.size() % kBoothSize) + ")");
  std::map<std::string, size_t> topics;
  for (size_t at = 0; at + kBoothSize <= dat.size(); at += kBoothSize) {
    const std::string where =
        "PLARK.DAT record " + std::to_string(at / kBoothSize) + " (at " + std::to_string(at) + ")";
    std::string topic, question, creator;
    if (!counted(dat, at + kTopicAt, 60, topic) || topic.empty() ||
        !counted(dat, at + kQuestionAt, 60, question) ||
        !counted(dat, at + kCreatorAt, 30, creator)) {
      fault(where + ": texts broken, bytes 0.. " + Hex(dat, at, 16));
      // The later checks look everything up by topic, so a record whose texts cannot be read is
      // left after this one report.
      continue;
    }
    const std::string named = where + " \"" + topic + "\"";
    auto first = e.firstAnswers.find(topic);
    if (first == e.firstAnswers.end()) fault(named + ": not a topic of this node");
    auto [dup, fresh] = topics.emplace(topic, at / kBoothSize);
    if (!fresh) fault(named + ": also record " + std::to_string(dup->second));
    if (Byte(dat, at + kAllowNewAt) > 1)
      fault(named + ": AllowNew " + Hex(dat, at + kAllowNewAt, 1));

    // The answers end at the first negative position, whatever the later slots hold. With 0, 4, -1
    // there are two answers, and count entries from the third on must be zero.
    size_t n = 0;
    while (n < kSlots && Le32(dat, at + kAnswerPosAt + 4 * n) >= 0) ++n;
    uint32_t total = 0;
    for (size_t j = 0; j < kSlots; ++j) {
      uint16_t v = Le16(dat, at + kVoteCountAt + 2 * j);
      if (j < n)
        total += v;
      else if (v != 0)
        fault(named + ": VoteCount entry " + std::to_string(j + 1) + " past the answers holds " +
              std::to_string(v));
    }
    uint32_t flags = 0;
    for (size_t u = 0; u < kVotedSlots; ++u) {
      uint8_t f = Byte(dat, at + kVotedAt + u);
      if (f > 1)
        fault(named + ": Voted byte " + std::to_string(u) + " = " + Hex(dat, at + kVotedAt + u, 1));
      if (f == 0) continue;
      // A flag belongs to the user record of the same number, so one past the last record has no
      // owner and is left out of the sum.
      if (u < users.size())
        ++flags;
      else
        fault(named + ": Voted byte " + std::to_string(u) + " set, past the " +
              std::to_string(users.size()) + " callers");
    }
    // Each flagged caller stands for one vote in the booth: counts of 2 and 1 need three flags.
    if (total != flags)
      fault(named + ": " + std::to_string(total) + " votes counted, " + std::to_string(flags) +
            " callers flagged");

    std::vector<std::string> texts;
    for (size_t j = 0; j < n; ++j) {
      int32_t pos = Le32(dat, at + kAnswerPosAt + 4 * j);
      auto p = static_cast<size_t>(pos);
      std::string answer =
          named + ": answer " + std::to_string(j + 1) + " at PLARK.ASW " + std::to_string(pos);
      if (p >= asw.size()) {
        fault(answer + ", past the file's " + std::to_string(asw.size()) + " bytes");
        // An empty placeholder keeps the later texts under their own answer numbers, and the
        // comparison below skips it so the fault is not reported twice.
        texts.emplace_back();
        continue;
      }
      size_t len = Byte(asw, p);
      // The whole string must lie inside the file: at position 10 with length 5 it ends at byte
      // 15, so the file needs at least 16 bytes.
      if (len == 0 || len > 60 || p + 1 + len > asw.size()) {
        fault(answer + ": length byte " + std::to_string(len) + ", file " +
              std::to_string(asw.size()) + " bytes; bytes " + Hex(asw, p, 12));
        texts.emplace_back();
        continue;
      }
      texts.push_back(asw.substr(p + 1, len));
    }
    if (first != e.firstAnswers.end()) {
      const std::vector<std::string>& want = first->second;
      for (size_t j = 0; j < texts.size(); ++j) {
        // The starting answers must stand first and in order; anything after them is put to
        // ownAnswerFits, which must therefore be set if a booth can have more.
        bool fits = j < want.size() ? texts[j] == want[j] : e.ownAnswerFits(topic, texts[j]);
        if (!fits && !texts[j].empty())
          fault(named + ": answer " + std::to_string(j + 1) + " at PLARK.ASW " +
                std::to_string(Le32(dat, at + kAnswerPosAt + 4 * j)) + " reads \"" + texts[j] +
                "\", not its own" + (j < want.size() ? " (\"" + want[j] + "\")" : ""));
      }
      if (texts.size() < want.size())
        fault(named + ": " + std::to_string(texts.size()) + " answers");
    }

    // What the screens confirmed is there.
    std::set<std::string> textSet(texts.begin(), texts.end());
    for (size_t u = 0; u < users.size(); ++u) {
      auto votes = e.confirmedVotes.find(UpperKey(users[u]));
      // The vote itself is secret to the record: only the flag can be tied to a caller, not the
      // answer chosen.
      if (votes != e.confirmedVotes.end() && votes->second.count(topic) &&
          Byte(dat, at + kVotedAt + u) != 1)
        fault(named + ": the confirmed vote of \"" + users[u] + "\" (caller record " +
              std::to_string(u) + ") is not flagged");
      auto others = e.confirmedOthers.find(UpperKey(users[u]));
      if (others == e.confirmedOthers.end()) continue;
      for (const auto& [t, text] : others->second)
        if (t == topic && !textSet.count(text))
          fault(named + ": the confirmed answer \"" + text + "\" is missing");
    }
  }
  // A confirmed voter must have a user record. An empty set of votes asks for none.
  for (const auto& [name, votes] : e.confirmedVotes)
    if (!seen.count(name) && !votes.empty())
      fault("PLARK.USR: \"" + name + "\", who confirmed " + std::to_string(votes.size()) +
            " votes, has no record");

  // PLARK.CFG: one whole record, as written but for PackPending.
  if (!cfgExists) {
    fault("PLARK.CFG: missing");
  } else if (cfg.size() != kConfigSize) {
    fault("PLARK.CFG: " + std::to_string(cfg.size()) + " bytes, first " + Hex(cfg, 0, 8));
  } else {
    // The size test above comes first because decoding and the loop below index a full 256 bytes;
    // configPlain has to be as long.
    std::string plain = Unscramble(cfg);
    if (Byte(plain, kPackPendingAt) > 1)
      fault("PLARK.CFG: PackPending " + Hex(plain, kPackPendingAt, 1));
    for (size_t k = 0; k < kConfigSize; ++k)
      if (k != kPackPendingAt && plain[k] != e.configPlain[k]) {
        fault("PLARK.CFG: decoded byte " + std::to_string(k) + " is " + Hex(plain, k, 1) +
              ", written " + Hex(e.configPlain, k, 1) + " (stored bytes " +
              Hex(cfg, k > 0 ? k - 1 : 0, 3) + ")");
        // One changed stored byte alters its own decoded byte and every one before it, so the
        // first difference stands for the rest.
        break;
      }
  }
  return bad;
}

}  // namespace harness::layout
