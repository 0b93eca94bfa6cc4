#include "data/data_votes.h"

#include <algorithm>
#include <cstddef>

#include "common/counted_string.h"
#include "data/data_cleanup.h"
#include "data/data_delete.h"

namespace data {
namespace {

BoothUpdate Apply(DataFiles& files, uint32_t record, BoothRecord fresh,
                  const BoothChangeFunction& change) {
  // Packing cannot run while the booth is locked; it may have run before.
  ReopenIfReplaced(files.Answers);
  if (!change(fresh)) return {BoothChange::Declined, record, fresh};
  WriteBoothLocked(files.Booths, record, fresh);
  return {BoothChange::Written, record, fresh};
}

Vote ToVote(const BoothUpdate& update, VoteResult declined) {
  switch (update.Result) {
    case BoothChange::Written: return {VoteResult::Counted, update.Record, update.Booth};
    case BoothChange::Declined: return {declined, update.Record, update.Booth};
    case BoothChange::BoothGone: return {VoteResult::BoothGone, update.Record, update.Booth};
    case BoothChange::NoCaller: break;
  }
  return {VoteResult::NoCaller, update.Record, update.Booth};
}

template <size_t N>
bool SameText(const common::CountedString<N>& a, const common::CountedString<N>& b) {
  return std::equal(a.chars.begin(), a.chars.begin() + static_cast<std::ptrdiff_t>(a.Length()),
                    b.chars.begin(), b.chars.begin() + static_cast<std::ptrdiff_t>(b.Length()));
}

// Topic, question and creator; compared in place, as the search below a
// record may compare every booth in the file.
bool SameTexts(const BoothRecord& seen, const BoothRecord& fresh) {
  return SameText(seen.Topic, fresh.Topic) && SameText(seen.Question, fresh.Question) &&
         SameText(seen.Creator, fresh.Creator);
}

}  // namespace

bool SameBooth(const BoothRecord& seen, const BoothRecord& fresh) {
  if (!SameTexts(seen, fresh)) return false;
  // Answers may have been added since ("Other" on another node), never moved.
  const int count = AnswerCount(seen);
  if (AnswerCount(fresh) < count) return false;
  return std::equal(seen.AnswerPos.begin(), seen.AnswerPos.begin() + count,
                    fresh.AnswerPos.begin());
}

namespace {

// Packing moves answers and keeps their texts: a booth whose positions moved
// is still the one the caller saw when the same texts stand at the fresh
// positions. Called with the booth locked, so packing cannot run meanwhile.
bool SameBoothOrMoved(DataFiles& files, const BoothRecord& seen,
                      const std::vector<std::string>* seenAnswers, const BoothRecord& fresh) {
  if (SameBooth(seen, fresh)) return true;
  if (!seenAnswers || !SameTexts(seen, fresh)) return false;
  const int count = AnswerCount(seen);
  if (seenAnswers->size() != static_cast<size_t>(count) || AnswerCount(fresh) < count) return false;
  ReopenIfReplaced(files.Answers);
  for (int j = 0; j < count; ++j)
    if (ReadAnswer(files.Answers, fresh.AnswerPos[static_cast<size_t>(j)]) !=
        (*seenAnswers)[static_cast<size_t>(j)])
      return false;
  return true;
}

}  // namespace

BoothUpdate UpdateBooth(DataFiles& files, uint32_t record, const BoothRecord& seen,
                        const BoothChangeFunction& change,
                        const std::vector<std::string>* seenAnswers) {
  // A record a cut-off deletion is still to fill from its successor would
  // lose the change.
  FinishInterruptedDeletion(files.Booths);
  {
    auto lock = LockBoothRecord(files.Booths, record);
    if (record < BoothCount(files.Booths)) {
      BoothRecord fresh = ReadBoothLocked(files.Booths, record);
      if (SameBoothOrMoved(files, seen, seenAnswers, fresh))
        return Apply(files, record, fresh, change);
    }
  }
  // Deleting a booth moves the later ones down: look below, with the whole
  // file held so nothing moves meanwhile.
  auto lock = LockBoothFile(files.Booths);
  const uint32_t count = BoothCount(files.Booths);
  for (uint32_t r = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{record} + 1, count));
       r-- > 0;) {
    BoothRecord fresh = ReadBoothLocked(files.Booths, r);
    if (SameBoothOrMoved(files, seen, seenAnswers, fresh)) return Apply(files, r, fresh, change);
  }
  return {BoothChange::BoothGone, record, seen};
}

bool WriteEditedBooth(host::DosFile& booths, uint32_t record, const BoothRecord& seen,
                      BoothRecord& edited, bool answersRewritten) {
  FinishInterruptedDeletion(booths);
  auto lock = LockBoothRecord(booths, record);
  if (record >= BoothCount(booths)) return false;  // deleted by another setup
  BoothRecord fresh = ReadBoothLocked(booths, record);
  if (!SameBooth(seen, fresh) || (answersRewritten && AnswerCount(fresh) != AnswerCount(seen)))
    return false;
  fresh.Topic = edited.Topic;
  fresh.Question = edited.Question;
  fresh.Creator = edited.Creator;
  fresh.AllowNew = edited.AllowNew;
  if (answersRewritten) fresh.AnswerPos = edited.AnswerPos;
  WriteBoothLocked(booths, record, fresh);
  edited = fresh;
  return true;
}

BoothUpdate UpdateBoothForCaller(DataFiles& files, Caller& caller, uint32_t record,
                                 const BoothRecord& seen, const CallerChangeFunction& change,
                                 const std::vector<std::string>* seenAnswers) {
  auto userLock = LockUserFile(files.Users);
  // A cleanup killed under another node would leave this caller's byte at
  // a place the booths have not reached yet.
  FinishInterruptedCleanupHoldingUsers(files.Users, files.Booths);
  if (!ResolveCallerLocked(files.Users, caller)) return {BoothChange::NoCaller, record, seen};
  const int32_t userIndex = caller.UserIndex;
  return UpdateBooth(
      files, record, seen, [&](BoothRecord& fresh) { return change(fresh, userIndex); },
      seenAnswers);
}

Vote CountVote(DataFiles& files, Caller& caller, uint32_t record, const BoothRecord& seen,
               int answer, const std::vector<std::string>* seenAnswers) {
  VoteResult declined = VoteResult::AlreadyVoted;
  BoothUpdate update = UpdateBoothForCaller(
      files, caller, record, seen,
      [&](BoothRecord& fresh, int32_t userIndex) {
        const auto index = static_cast<size_t>(userIndex);
        if (fresh.Voted[index] != 0) return false;
        if (answer < 1 || answer > AnswerCount(fresh)) {
          declined = VoteResult::NoSuchAnswer;
          return false;
        }
        uint16_t& votes = fresh.VoteCount[static_cast<size_t>(answer - 1)];
        if (votes < UINT16_MAX) ++votes;
        fresh.Voted[index] = 1;
        return true;
      },
      seenAnswers);
  return ToVote(update, declined);
}

Vote AddOwnAnswer(DataFiles& files, Caller& caller, uint32_t record, const BoothRecord& seen,
                  std::string_view text, const std::vector<std::string>* seenAnswers) {
  VoteResult declined = VoteResult::AlreadyVoted;
  BoothUpdate update = UpdateBoothForCaller(
      files, caller, record, seen,
      [&](BoothRecord& fresh, int32_t userIndex) {
        const auto index = static_cast<size_t>(userIndex);
        if (fresh.Voted[index] != 0) return false;
        const auto count = static_cast<size_t>(AnswerCount(fresh));
        if (count >= kAnswerSlots) {
          declined = VoteResult::NoRoom;
          return false;
        }
        fresh.AnswerPos[count] = AppendAnswer(files.Answers, text);
        if (count + 1 < kAnswerSlots) fresh.AnswerPos[count + 1] = -1;
        fresh.VoteCount[count] = 1;
        fresh.Voted[index] = 1;
        return true;
      },
      seenAnswers);
  return ToVote(update, declined);
}

}  // namespace data
