#pragma once
// Which of the process's streams are the caller's line. A BBS that runs the
// door on a pseudo-terminal makes stdin, stdout and stderr all the caller's
// terminal; once the drop file says the call is remote, text meant for the
// sysop must not be written to any of them.

namespace host {

// The call is remote: stdin and stdout may be the caller's line.
void MarkRemoteCall();
// The caller's line is also on this descriptor (a socket or a device).
void AddCallersLineFd(int fd);
// `fd` is the caller's line: the same file (device and inode) as stdin,
// stdout or the line, or the same terminal. False until MarkRemoteCall.
bool IsCallersStream(int fd);

}  // namespace host
