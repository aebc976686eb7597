// The install of /S: what the user details and copy pages do, with no
// window, no picture and no question (every question takes its default
// answer), each step in the log. Returns the run's exit code.
#pragma once

int RunSilentInstall();
