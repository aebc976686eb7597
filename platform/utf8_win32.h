// UTF-8 names as the wide-character calls take them, and back.
#pragma once

#include "platform/wide_text.h"

#include <string>

// False for bytes that are not UTF-8.
inline bool WideFromUtf8(const std::string& text, std::wstring& out) {
    if (!IsUtf8(text)) return false;
    std::u16string w = Utf8ToUtf16(text);
    out.assign(w.begin(), w.end());
    return true;
}

inline std::string Utf8FromWide(const wchar_t* text, int length) {
    return Utf16ToUtf8(std::u16string(text, text + (length > 0 ? length : 0)));
}
