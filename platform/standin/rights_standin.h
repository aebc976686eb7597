// Who the stand-in's run is, and what a request to elevate gets: set by
// the runner (mavo-sim's --as and --elevation, or a test), since Linux has
// no account of Windows' kind to ask.
#pragma once

#include "platform/process_rights.h"

#include <functional>
#include <string>
#include <vector>

enum StandInAccount {
    StandInUser,           // the default: no administrator's rights
    StandInAdministrator,  // an elevated administrator
    StandInLocalSystem,    // LocalSystem, which has an administrator's rights too
};
void StandInSetAccount(StandInAccount account);
StandInAccount StandInCurrentAccount();

// What RunElevatedAndWait answers from now on; exitCode is what it gives
// with ElevationRan (it leaves its exitCode alone otherwise).
void StandInSetElevation(ElevationResult result, int exitCode = 0);
// The arguments of every RunElevatedAndWait so far, in order.
const std::vector<std::string>& StandInElevationRequests();
// Called on each request with its arguments and the answer it gets.
void StandInSetElevationObserver(std::function<void(const std::string& arguments, ElevationResult result)> observer);

// A user, elevation declined, no requests noted, no observer.
void StandInResetRights();
