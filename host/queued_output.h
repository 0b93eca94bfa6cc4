#pragma once
// Output to the caller leaves in as few writes as possible: a line queues
// what the kit sends, and everything queued goes out just before the process
// blocks (a key wait, a pause, music, a lock wait, a child program) or when
// the queue fills. The caller never waits on bytes the door already sent,
// and the sysop's screen is drawn at the same moments.

namespace host {

class Console;
class FdLine;

// Every open line over descriptors and every drawn console is known here.
void RegisterQueuedOutput(FdLine* line);
void UnregisterQueuedOutput(FdLine* line);
void RegisterQueuedOutput(Console* console);
void UnregisterQueuedOutput(Console* console);

// Writes out whatever every open line holds queued, then presents every
// console.
void FlushQueuedOutput();

}  // namespace host
