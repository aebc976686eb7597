/*
 * Converts the name to UTF-16 for the wide-character call and the value back to UTF-8.
 */
#include "platform/environment_utf8.h"

#include "platform/wide_text.h"
#include "platform/win32api.h"

#include <vector>

std::string EnvironmentValueUtf8(const std::string& name) {
    std::u16string wideName = Utf8ToUtf16(name);
    std::wstring key(wideName.begin(), wideName.end());
    std::vector<wchar_t> buffer(256);
    for (;;) {
        DWORD n = GetEnvironmentVariableW(key.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return "";
        // On success n leaves out the terminator; when the buffer is too small it is the size
        // needed, terminator included.
        if (n < buffer.size()) return Utf16ToUtf8(std::u16string(buffer.data(), buffer.data() + n));
        if (n > 32768) return "";  // no real variable is this long
        buffer.resize(n + 1);
    }
}
