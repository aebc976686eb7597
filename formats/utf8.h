// UTF-8 read strictly: the one decoder behind every name and text check.
#pragma once

#include <cstddef>
#include <string>

// One code point of text at i, strictly, moving i past it; false (i one
// byte on) for a byte that does not start a well-formed sequence.
bool NextUtf8(const std::string& text, std::size_t& i, char32_t& cp);
// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text);
