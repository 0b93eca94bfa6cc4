#pragma once
// Giving the rest of the process's time slice to the other tasks, what a DOS
// door asked of its multitasker between polls.

namespace host {

// Returns at once when nothing else wants the processor; never spins.
void YieldProcessor();

}  // namespace host
