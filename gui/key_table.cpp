#include "key_table.h"

#include "../platform/files.h"
#include "../platform/short_string.h"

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
        const char a = static_cast<char>(r.sequence[0]);
        const char b = static_cast<char>(r.sequence[1]);
        // No occurrence starts before `from`: a replacement at p can only
        // make a new one start at p - 1.
        std::size_t from = 0;
        for (;;) {
            std::size_t p = from;
            while (p + 1 < s.size() && !(s[p] == a && s[p + 1] == b)) ++p;
            if (p + 1 >= s.size()) break;
            s[p] = static_cast<char>(r.result);
            s.erase(p + 1, 1);
            from = p > 0 ? p - 1 : 0;
        }
    }
}
