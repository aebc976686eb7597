// The keyboard table: reading keytab.inp, good and bad, and the compose
// rules it gives.
#include "gui/key_table.h"
#include "installer/exit_codes.h"
#include "installer/setup_driver.h"
#include "installer/startup.h"
#include "platform/files.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::ExitedWithCode;

// Each rule as "ab>r": its sequence and result, for readable expectations.
std::vector<std::string> Rules() {
    std::vector<std::string> out;
    for (int i = 0; i < ComposeRuleCount; ++i) {
        const ComposeRule& r = ComposeRules[i];
        out.push_back(std::string{static_cast<char>(r.sequence[0]), static_cast<char>(r.sequence[1]), '>',
                                  static_cast<char>(r.result)});
    }
    return out;
}

class KeyTable : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        ASSERT_EQ(chdir(FreshFolder("key_table-" + name).c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old.c_str()), 0); }
    void Load(const std::string& bytes) {
        WriteWholeFile("keytab.inp", bytes);
        LoadKeyTable();
    }
    std::string old;
};

TEST_F(KeyTable, ReadsTheRulesOfSectionTwoInFileOrder) {
    Load("Alphabet\r\na\r\nb\r\n\xA0\r\n[end]\r\nRules\r\naa=\xA1\r\naw \xA0\r\n\xA1s:\xBD\r\n[end]\r\n"
         "after the end\r\n");
    EXPECT_EQ(Rules(), (std::vector<std::string>{"aa>\xA1", "aw>\xA0", "\xA1s>\xBD"}));
}

TEST_F(KeyTable, LinesEndWithCrLfLfOrCr) {
    Load("h\na\r[end]\nh\r\ndd \xA6\rDD \xB7\n[end]");
    EXPECT_EQ(Rules(), (std::vector<std::string>{"dd>\xA6", "DD>\xB7"}));
}

TEST_F(KeyTable, ReloadingReplacesTheRules) {
    Load("h\n[end]\nh\naa \xA1\nee \xA2\n[end]\n");
    Load("h\n[end]\nh\noo \xA3\n[end]\n");
    EXPECT_EQ(Rules(), (std::vector<std::string>{"oo>\xA3"}));
}

struct BadTable {
    const char* name;
    std::string bytes;
    std::vector<std::string> rules;
};

std::string ManyRules(int n) {
    std::string s = "h\n[end]\nh\n";
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('A' + i % 26);
        s += static_cast<char>('A' + i / 26 % 26);
        s += " ";
        s += static_cast<char>('a' + i / 676);
        s += "\n";
    }
    return s + "[end]\n";
}

class KeyTableBadInput : public KeyTable, public ::testing::WithParamInterface<BadTable> {};

TEST_P(KeyTableBadInput, EndsWithADefinedTable) {
    Load(GetParam().bytes);
    EXPECT_EQ(Rules(), GetParam().rules);
}

const std::string Long300(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyTableBadInput,
    ::testing::Values(
        BadTable{"empty_file", "", {}},
        BadTable{"heading_only", "Keyboard", {}},
        // Section 1 runs to the end of the file: nothing is a rule.
        BadTable{"no_end_of_section_1", "h\na\nb\nh\naa \xA1\n", {}},
        // Section 2 ends with the file; what it held is kept.
        BadTable{"no_end_of_section_2", "h\n[end]\nh\naa \xA1\nee \xA2", {"aa>\xA1", "ee>\xA2"}},
        BadTable{"no_heading_of_section_2", "h\n[end]\n", {}},
        // Lines without a fourth byte give no rule; the lines after them do.
        BadTable{"short_rule_lines", "h\n[end]\nh\n\naa\naa \naa \xA1\n[end]\n", {"aa>\xA1"}},
        // An empty line of section 1 is only a line of that section.
        BadTable{"empty_section_1_line", "h\n\n\n[end]\nh\nuw \xA5\n[end]\n", {"uw>\xA5"}},
        // Only the exact line ends a section.
        BadTable{"end_marks_inexact", "h\n[END]\n[end] \n[end]\nh\n[end \xA1\n[end]\n", {"[e>d"}},
        // Lines are cut at 255 bytes, and a rule takes its first four.
        BadTable{"long_lines", "h" + Long300 + "\n[end]\nh\nab c" + Long300 + "\n[end]\n", {"ab>c"}},
        // Past 700 rules the rest of the section is read and left out.
        BadTable{"more_than_700_rules", ManyRules(703) + "", [] {
                     std::vector<std::string> r;
                     for (int i = 0; i < 700; ++i)
                         r.push_back(std::string{static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                                                 '>', static_cast<char>('a' + i / 676)});
                     return r;
                 }()},
        BadTable{"nul_bytes", std::string("h\n[end]\nh\n\0\0 \0\n[end]\n", 20), {std::string("\0\0>\0", 4)}}),
    [](const ::testing::TestParamInfo<BadTable>& p) { return std::string(p.param.name); });

TEST_F(KeyTable, AtMost700RulesEvenWithoutTheEndLine) {
    std::string s = ManyRules(1000);
    s.resize(s.size() - 6);  // without "[end]\n"
    Load(s);
    EXPECT_EQ(ComposeRuleCount, 700);
    EXPECT_EQ(Rules().back(), "XA>b");  // rule 700: i = 699
}

TEST_F(KeyTable, MissingFileEndsTheProgramWithARunTimeError) {
    EXPECT_EXIT(LoadKeyTable(), ExitedWithCode(IoFileNotFound), "Runtime error 2: open 'keytab.inp'");
}

TEST_F(KeyTable, StartUpReadsTheTableInItsPlace) {
    WriteWholeFile("keytab.inp", "h\r\n[end]\r\nh\r\nuw=\xA5\r\n[end]\r\n");
    // The steps after the table read the button faces.
    for (const auto& [name, bytes] : {std::pair<const char*, std::size_t>{"butt.img", 3818}, {"butt1.img", 3450},
                                      {"butt-def.img", 3450}, {"mini.img", 512}})
        WriteWholeFile(name, std::string(bytes, '\x11'));
    ResetWorld();
    InitializeUnits();
    EXPECT_EQ(Rules(), (std::vector<std::string>{"uw>\xA5"}));
}

// Before the processor check: a missing table wins over a missing MMX.
TEST_F(KeyTable, StartUpWithoutTheTableEndsWithARunTimeErrorBeforeAnyBox) {
    EXPECT_EXIT(
        {
            ResetWorld();
            sim::SetCpu(true, false);
            std::exit(RunSetup() + 50);
        },
        ExitedWithCode(ExitFailed & 0xFF), "Runtime error 2: open 'keytab.inp'");
}

// The table that ships, typed into key by key as a field does.
TEST_F(KeyTable, TheShippedTableComposesTelex) {
    const std::string shipped = ReadWholeFile(std::string(MAVO_SOURCE_DIR) + "/assets/media/keytab.inp");
    if (shipped.empty()) GTEST_SKIP() << "no assets/media/keytab.inp";
    Load(shipped);
    auto typed = [](const std::string& keys) {
        std::string s;
        for (char k : keys) {
            s.push_back(k);
            ApplyComposeRules(s);
        }
        return s;
    };
    EXPECT_EQ(typed("aas"), "\xBD");               // ấ
    EXPECT_EQ(typed("Vieejt"), "Vi\xD6t");         // Việt
    EXPECT_EQ(typed("ddawngj"), "\xA6\xA0ngj");    // a tone key away from its vowel stays a key
    EXPECT_EQ(typed("DDoongf"), "\xB7\xA3ngf");
    EXPECT_EQ(typed("Nguyeenx"), "Nguy\xA2nx");
    EXPECT_EQ(typed("Nguyeexn"), "Nguy\xD4n");     // Nguyễn
    EXPECT_EQ(typed("Haf Nooji"), "H\xA7 N\xE9i");  // Hà Nội
    EXPECT_EQ(typed("tuwf"), "t\xF5");             // từ
}

// --- Compose rules --------------------------------------------------------

void SetRules(const std::vector<std::string>& rules) {
    ComposeRuleCount = 0;
    for (const std::string& r : rules) {
        ComposeRule& c = ComposeRules[ComposeRuleCount++];
        c.sequence[0] = static_cast<std::uint8_t>(r[0]);
        c.sequence[1] = static_cast<std::uint8_t>(r[1]);
        c.result = static_cast<std::uint8_t>(r[3]);
    }
}

std::string Composed(std::string s) {
    ApplyComposeRules(s);
    return s;
}

struct ComposeCase {
    std::vector<std::string> rules;
    std::string in;
    std::string out;
};

// Test names show the input text, its high bytes as \xNN.
void PrintTo(const ComposeCase& c, std::ostream* os) {
    static const char* const hex = "0123456789ABCDEF";
    for (unsigned char ch : c.in) {
        if (ch >= 32 && ch < 127) *os << ch;
        else *os << "\\x" << hex[ch >> 4] << hex[ch & 15];
    }
}

class Compose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(Compose, RewritesRuleByRule) {
    SetRules(GetParam().rules);
    EXPECT_EQ(Composed(GetParam().in), GetParam().out);
}

const std::vector<std::string> Telex = {"aa \xA1", "aw \xA0", "dd \xA6", "as \xAA", "\xA1s \xBD", "ee \xA2", "\xA2" "f \xD2"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Compose,
    ::testing::Values(
        ComposeCase{{}, "aa", "aa"},
        ComposeCase{Telex, "", ""},
        ComposeCase{Telex, "a", "a"},
        ComposeCase{Telex, "aa", "\xA1"},
        ComposeCase{Telex, "aas", "\xBD"},  // â, then â + s
        ComposeCase{Telex, "ddaa", "\xA6\xA1"},
        ComposeCase{Telex, "eef", "\xD2"},
        ComposeCase{Telex, "aaaa", "\xA1\xA1"},  // first occurrence each time
        ComposeCase{Telex, "aaa", "\xA1" "a"},
        // File order: "as" is tried before "aa" here, so "aas" keeps an a.
        ComposeCase{{"as \xAA", "aa \xA1"}, "aas", "a\xAA"},
        // A result that makes the same sequence again is rewritten again.
        ComposeCase{{"aa a"}, "aaaaaaa", "a"},
        ComposeCase{{"ba b"}, "xbaaaa", "xb"},
        // A later rule does not wake an earlier one.
        ComposeCase{{"ab c", "cd a"}, "cdb", "ab"}));

// An independent statement of the rule: replace the first occurrence,
// searching from the start each time.
std::string Reference(std::string s, const std::vector<std::string>& rules) {
    for (const std::string& r : rules)
        for (std::size_t p; (p = s.find(r.substr(0, 2))) != std::string::npos;) s.replace(p, 2, 1, r[3]);
    return s;
}

TEST(ComposeRandom, AgreesWithTheSearchFromTheStart) {
    std::mt19937 rng(7);
    const std::string alphabet = "abc\xA1";
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> rules(rng() % 6);
        for (std::string& r : rules)
            r = {alphabet[rng() % 4], alphabet[rng() % 4], ' ', alphabet[rng() % 4]};
        std::string s(rng() % 256, ' ');
        for (char& c : s) c = alphabet[rng() % 4];
        SetRules(rules);
        ASSERT_EQ(Composed(s), Reference(s, rules)) << s;
    }
}

TEST(ComposeRandom, AWholeTextOfOneLetterComesDownToOne) {
    SetRules({"aa a"});
    EXPECT_EQ(Composed(std::string(255, 'a')), "a");
}

}  // namespace
