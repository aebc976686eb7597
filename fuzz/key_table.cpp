// LoadKeyTable on any file of up to 64 KiB, read from a scratch folder of
// this process. After every file: the rules are exactly those that a plain
// reading of the bytes in memory finds (lines end at CR LF, LF or CR and are
// cut at 255 bytes; section 2 starts after the first "[end]" and a heading;
// lines of fewer than 4 bytes give none; at most 700), and the rules then
// rewrite texts made from the input to what a search from the start of the
// text gives, never longer than before.
// (Two texts only: every comparison is traced, which makes 700 rules slow.)
#include "fuzz/fuzz_support.h"
#include "gui/key_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < size) {
        std::string line;
        for (; i < size && data[i] != '\n' && data[i] != '\r'; ++i)
            if (line.size() < 255) line.push_back(static_cast<char>(data[i]));
        if (i < size) i += (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
        lines.push_back(line);
    }
    return lines;
}

std::vector<ComposeRule> ExpectedRules(const std::vector<std::string>& lines) {
    std::vector<ComposeRule> rules;
    std::size_t i = 1;  // line 1 is a heading
    while (i < lines.size() && lines[i] != "[end]") ++i;
    i += 2;  // the "[end]" and the second heading
    for (; i < lines.size() && lines[i] != "[end]"; ++i) {
        const std::string& l = lines[i];
        if (l.size() < 4 || rules.size() == 700) continue;
        rules.push_back({{static_cast<std::uint8_t>(l[0]), static_cast<std::uint8_t>(l[1])}, static_cast<std::uint8_t>(l[3])});
    }
    return rules;
}

std::string Reference(std::string s) {
    for (int r = 0; r < ComposeRuleCount; ++r) {
        const std::string seq{static_cast<char>(ComposeRules[r].sequence[0]), static_cast<char>(ComposeRules[r].sequence[1])};
        for (std::size_t p; (p = s.find(seq)) != std::string::npos;) s.replace(p, 2, 1, static_cast<char>(ComposeRules[r].result));
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    static const std::string dir = FuzzScratchFile("keytab");
    static const std::string home = [] {
        char buf[4096];
        return std::string(getcwd(buf, sizeof buf) ? buf : ".");
    }();
    mkdir(dir.c_str(), 0700);
    std::FILE* f = std::fopen((dir + "/keytab.inp").c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (chdir(dir.c_str()) != 0) return 0;
    LoadKeyTable();
    if (chdir(home.c_str()) != 0) std::abort();

    std::vector<ComposeRule> want = ExpectedRules(Lines(data, size));
    if (ComposeRuleCount < 0 || ComposeRuleCount > MaxComposeRules) std::abort();
    if (want.size() != static_cast<std::size_t>(ComposeRuleCount)) std::abort();
    for (int i = 0; i < ComposeRuleCount; ++i)
        if (want[i].sequence[0] != ComposeRules[i].sequence[0] || want[i].sequence[1] != ComposeRules[i].sequence[1] ||
            want[i].result != ComposeRules[i].result)
            std::abort();

    // Two texts from the input: its first and its last 255 bytes.
    for (std::size_t at : {std::size_t{0}, size > 255 ? size - 255 : 0}) {
        std::string s(reinterpret_cast<const char*>(data) + at, std::min<std::size_t>(255, size - at));
        std::string t = s;
        ApplyComposeRules(t);
        if (t.size() > s.size() || t != Reference(s)) std::abort();
    }
    return 0;
}
