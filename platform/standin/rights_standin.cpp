// The rights of the stand-in's run: an account and an answer to elevation
// that the runner chose. Nothing is ever started again.
#include "platform/standin/rights_standin.h"

#include <utility>

namespace {

StandInAccount Account = StandInUser;
ElevationResult Elevation = ElevationDeclined;
int ElevatedExitCode = 0;
std::vector<std::string> Requests;
std::function<void(const std::string&, ElevationResult)> Observer;

}  // namespace

void StandInSetAccount(StandInAccount account) { Account = account; }
StandInAccount StandInCurrentAccount() { return Account; }

void StandInSetElevation(ElevationResult result, int exitCode) {
    Elevation = result;
    ElevatedExitCode = exitCode;
}

const std::vector<std::string>& StandInElevationRequests() { return Requests; }

void StandInSetElevationObserver(std::function<void(const std::string&, ElevationResult)> observer) {
    Observer = std::move(observer);
}

void StandInResetRights() {
    Account = StandInUser;
    Elevation = ElevationDeclined;
    ElevatedExitCode = 0;
    Requests.clear();
    Observer = nullptr;
}

bool RunsAsAdministrator() { return Account == StandInAdministrator || Account == StandInLocalSystem; }
bool RunsAsLocalSystem() { return Account == StandInLocalSystem; }

ElevationResult RunElevatedAndWait(const std::string& arguments, int& exitCode) {
    Requests.push_back(arguments);
    if (Elevation == ElevationRan) exitCode = ElevatedExitCode;
    if (Observer) Observer(arguments, Elevation);
    return Elevation;
}
