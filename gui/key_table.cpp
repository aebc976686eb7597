#include "gui/key_table.h"

#include "platform/files.h"
#include "platform/short_string.h"

#include <cstring>

ComposeRule ComposeRules[MaxComposeRules];
int ComposeRuleCount = 0;

const char* const KeyTableFile = "keytab.inp";

namespace {

const char* const SectionEnd = "[end]";

// Reads the lines of one section up to its "[end]" line, or to the end
// of the file when a section lacks it, so that no table is read past.
template <typename Proc>
void ReadSection(FileHandle& f, std::string& line, Proc take) {
    while (ReadTextLine(f, line) && line != SectionEnd) take(line);
}

}  // namespace

void LoadKeyTable() {
    ComposeRuleCount = 0;
    FileHandle f;
    OpenForRead(f, KeyTableFile);
    std::string line;
    line.reserve(MaxShortString);
    ReadTextLine(f, line);  // heading
    // The alphabetical order: no part of the program reads it.
    ReadSection(f, line, [](const std::string&) {});
    ReadTextLine(f, line);  // heading
    ReadSection(f, line, [](const std::string& rule) {
        // A line without its fourth byte has no result to give.
        if (rule.size() < 4 || ComposeRuleCount == MaxComposeRules) return;
        ComposeRule& r = ComposeRules[ComposeRuleCount++];
        r.sequence[0] = static_cast<std::uint8_t>(rule[0]);
        r.sequence[1] = static_cast<std::uint8_t>(rule[1]);
        r.result = static_cast<std::uint8_t>(rule[3]);
    });
    CloseFile(f);
}

void ApplyComposeRules(std::string& s) {
    for (int i = 0; i < ComposeRuleCount; ++i) {
        const ComposeRule& r = ComposeRules[i];
        const char first = static_cast<char>(r.sequence[0]);
        const char second = static_cast<char>(r.sequence[1]);
        // No occurrence starts before `from`: a replacement at p can only
        // make a new one start at p - 1.
        std::size_t from = 0;
        while (from + 1 < s.size()) {
            const char* d = s.data();
            const void* hit = std::memchr(d + from, first, s.size() - 1 - from);
            if (hit == nullptr) break;
            const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
            if (d[p + 1] != second) {
                from = p + 1;
                continue;
            }
            s[p] = static_cast<char>(r.result);
            s.erase(p + 1, 1);
            from = p > 0 ? p - 1 : 0;
        }
    }
}

void ResetKeyTable() {
    for (ComposeRule& r : ComposeRules) r = ComposeRule{};
    ComposeRuleCount = 0;
}
