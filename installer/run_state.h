// One reset for the state of the whole program: every part's globals back
// to their values at program start, and the memory they hold freed, so
// that a run in a process that has already run (a test, a benchmark, a
// fuzz input) starts as the program itself starts. The device's own state
// is not part of it: on Linux, call sim::Reset() beside it.
#pragma once

void ResetForRun();
