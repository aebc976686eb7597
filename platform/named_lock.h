// A lock that one process at a time may hold, by name, so that two runs
// of one product's installer or uninstaller never work at once.
#pragma once

#include <string>

// Takes the lock name (letters, digits, ".", "-", "_") for the rest of the
// process: a named mutex, in the session's namespace ("Local\") or, with
// machine set, the whole machine's ("Global\"). False when another process
// holds it. The stand-in locks a file on drive C:.
bool TakeNamedLock(const std::string& name, bool machine);
// Lets go of every lock this process took, for a new run in the same
// process (tests); a program that ends lets go by ending.
void ResetNamedLocks();
