#pragma once

// The whole setup run, from start-up to the end; returns the exit code.
int RunSetup();
