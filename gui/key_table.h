// The keyboard table keytab.inp, read once at start-up, and the compose
// rules it holds: two typed bytes that a Vietnamese field rewrites into one
// letter of the font's code page.
//
// The file: a heading line; section 1, one letter a line up to a line
// "[end]" (an alphabetical order that nothing here uses, so it is skipped);
// a second heading; section 2, one rule a line up to "[end]": bytes 1 and 2
// the sequence, byte 3 a separator, byte 4 the result.
#pragma once

#include <cstdint>
#include <string>

struct ComposeRule {
    std::uint8_t sequence[2];
    std::uint8_t result;
};

constexpr int MaxComposeRules = 700;
extern ComposeRule ComposeRules[MaxComposeRules];
// Rules 1 ... ComposeRuleCount are ComposeRules[0 ... count - 1], in file order.
extern int ComposeRuleCount;

extern const char* const KeyTableFile;  // "keytab.inp"

// Reads KeyTableFile from the current folder with the strict file
// operations: a missing file ends the program with a run-time I/O error.
// A section that never reaches its "[end]" ends with the file; rules past
// the 700th and rule lines shorter than 4 bytes are left out.
void LoadKeyTable();

// For each rule in file order, replaces the first occurrence of its
// sequence by its result for as long as there is one. Allocates nothing.
void ApplyComposeRules(std::string& s);

// No rules, the table until LoadKeyTable reads one.
void ResetKeyTable();
