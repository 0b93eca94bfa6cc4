#pragma once
// Changing a booth that other nodes may change at the same time.
//
// A node never writes back the copy it read minutes ago. It applies its
// change to a copy read fresh under the record's lock. Deleting a booth moves
// later booths down, so the fresh copy must be the same booth the caller saw
// (same topic, question and creator, and the answers the caller saw at the
// same positions, or the same texts where packing moved them, possibly
// followed by answers added since); it is looked for
// at its old record and below, else the change is dropped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "data/data_records.h"
#include "data/data_users.h"

namespace data {

// Whether `fresh` is the booth `seen` was read from.
bool SameBooth(const BoothRecord& seen, const BoothRecord& fresh);

enum class BoothChange {
  Written,    // the change was applied and the record written
  Declined,   // the change function returned false; nothing written
  BoothGone,  // the booth is no longer in the file; nothing written
  NoCaller,   // the caller has no record and none could be added
};

struct BoothUpdate {
  BoothChange Result;
  uint32_t Record;    // where the booth is now (its old number when gone)
  BoothRecord Booth;  // the fresh copy, as written when Written; `seen` when gone
};

// Applies `change` to a fresh copy of the booth `seen` (read at `record`)
// and writes it back when the function returns true. The function may append
// answers (AppendAnswer on files.Answers): the booth is locked meanwhile, so
// packing cannot run. `seenAnswers`, the texts read with `seen`, lets the
// booth be recognised after packing has moved its answers: the same texts
// must then stand at the fresh positions.
using BoothChangeFunction = std::function<bool(BoothRecord& fresh)>;
BoothUpdate UpdateBooth(DataFiles& files, uint32_t record, const BoothRecord& seen,
                        const BoothChangeFunction& change,
                        const std::vector<std::string>* seenAnswers = nullptr);

// The setup's write-back of a booth its editor changed. Unlike UpdateBooth
// it looks at the booth's own record only: the setup shows a lost edit
// rather than follow the booth. Only the edited fields (topic, question,
// creator, AllowNew) go onto a copy read fresh under the record's lock, so
// votes and answers other nodes added meanwhile stay; a rewritten answer
// list (`answersRewritten`) replaces the one in `seen` only when no answer
// was added since. True when written, `edited` then holding the record as
// written; false, and nothing written, when the booth is gone or changed.
bool WriteEditedBooth(host::DosFile& booths, uint32_t record, const BoothRecord& seen,
                      BoothRecord& edited, bool answersRewritten);

// As UpdateBooth, for a change on the caller's behalf: under the user file's
// lock the caller's UserIndex is resolved again by name first, and the
// function gets it.
using CallerChangeFunction = std::function<bool(BoothRecord& fresh, int32_t userIndex)>;
BoothUpdate UpdateBoothForCaller(DataFiles& files, Caller& caller, uint32_t record,
                                 const BoothRecord& seen, const CallerChangeFunction& change,
                                 const std::vector<std::string>* seenAnswers = nullptr);

enum class VoteResult {
  Counted,       // the vote is in the booth file
  AlreadyVoted,  // the caller's Voted byte was set meanwhile (another node)
  NoRoom,        // an own answer on a booth that has 64 answers
  NoSuchAnswer,  // `answer` is not one of the booth's answers
  BoothGone,
  NoCaller,
};

struct Vote {
  VoteResult Result;
  uint32_t Record;
  BoothRecord Booth;  // the booth as it is on disk now (for the results)
};

// Adds one to VoteCount entry `answer` (1-based, an answer the caller saw)
// and sets the caller's Voted byte.
Vote CountVote(DataFiles& files, Caller& caller, uint32_t record, const BoothRecord& seen,
               int answer, const std::vector<std::string>* seenAnswers = nullptr);

// Appends the caller's own answer ("Other"), stores its position in the next
// AnswerPos entry (ending the list with -1 when room is left), gives it one
// vote and sets the caller's Voted byte. Nothing is written when the booth
// already has 64 answers.
Vote AddOwnAnswer(DataFiles& files, Caller& caller, uint32_t record, const BoothRecord& seen,
                  std::string_view text, const std::vector<std::string>* seenAnswers = nullptr);

}  // namespace data
