// Numbers written in text (the media's lists, the install record, the
// tools' options): each reader refuses a sign, a space, a digit of another
// base and a value past its limit, rather than read what it can.
#pragma once

#include <cstdint>
#include <string>

// Decimal digits only (one or more), at most max; leading zeros allowed.
bool ParseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value);
// As ParseDecimal, in the one form a writer gives: no leading zero (but
// "0" itself). Where two texts must not mean one number (a checksum list).
bool ParseCanonicalDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value);
// Exactly digits lower-case hex digits (1 to 16): "00ff12ab" for 8.
bool ParseLowerHex(const std::string& text, int digits, std::uint64_t& value);
// value as digits lower-case hex digits, zeros in front ("%08x").
std::string LowerHex(std::uint64_t value, int digits);
