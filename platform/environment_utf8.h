// Environment variables in UTF-8, for the paths that reach the shell: a
// profile folder may hold letters no code page of the system has.
#pragma once

#include <string>

// "" when missing; names match without regard to case. On Windows the
// wide-character environment; in the Linux stand-in the bytes as they
// are when they are UTF-8, else as its code page (Windows-1252).
std::string EnvironmentValueUtf8(const std::string& name);
