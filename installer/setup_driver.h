#pragma once

// The whole setup run, from start-up to the end; returns the exit code.
int RunSetup();

// A page that ends the run early (the graphics check's time-out, Cancel on
// the welcome or user details page) stops the graphics and calls this; the
// driver then runs no further page and RunSetup returns code.
void EndRun(int code);
bool RunEnded();
