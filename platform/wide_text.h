// UTF-8 and UTF-16, for the names that go to the system's wide-character
// calls and into shell links.
#pragma once

#include "formats/utf8.h"  // NextUtf8, IsUtf8

#include <string>

// A byte that is not part of well-formed UTF-8 becomes U+FFFD, so a bad
// name never turns into another valid one by dropping bytes.
std::u16string Utf8ToUtf16(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// A code point (up to U+10FFFF) appended to out as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Bytes of Windows-1252, the Linux stand-in's code page, as UTF-8.
std::string Cp1252ToUtf8(const std::string& bytes);
