/*
 * Looks up or adds the caller's user record, and ends the door behind a short error screen when
 * the user file is full. AdmitCaller returns only if the lookup gave another result, so code after
 * it can count on not having met a full file.
 */
#include "door/user_limit.h"

#include <string>

#include "host/exit.h"

namespace door {
namespace {

const char kLimitRule[] = "\x1b[0;31m\xC4\xC4\x1b[1m[\x1b[37mPollark Error\x1b[31m]\x1b[0;31m";
const char kLimitLine1[] =
    " \x1b[1m\xFE \x1b[37mSorry, there is a maximum of 2000 users in Pollark";
const char kLimitLine2[] = " \x1b[1m\xFE \x1b[37mYou have exceeded this limit, returning to BBS...";

}  // namespace

void ShowUserLimit(LineOutput& out) {
  out.ClearScreen();
  out.ShowLine(std::string(kLimitRule) + std::string(60, '\xC4'));
  out.ShowLine(kLimitLine1);
  out.ShowLine(kLimitLine2);
  // 79 characters leave the last column of an 80-column screen free.
  out.ShowLine("\x1b[0;31m" + std::string(79, '\xC4'));
}

void AdmitCaller(host::DosFile& users, data::Caller& caller, std::string_view callerName,
                 host::Clock& clock, LineOutput& out) {
  // FindOrAddUser has let go of the user file's lock before the line is
  // written to.
  if (data::FindOrAddUser(users, caller, callerName, clock) != data::UserLookup::UserFileFull)
    return;
  ShowUserLimit(out);
  host::EndProgram(0);
}

}  // namespace door
