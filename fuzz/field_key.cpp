// FieldKey on any sequence of events. The input chooses the field (width,
// Vietnamese or plain), up to 15 compose rules of any bytes, a starting
// text of permitted characters and then the events: characters (mostly
// those that compose, Backspace and the permitted ones, sometimes any byte),
// scan codes, and clicks in and around the field, alone or with a key;
// now and then a caret blink. After every event: the caret within the
// view, the view the part of the text from scroll on and inside it, what
// was drawn the view, the text at most 255 bytes, and no byte in it that
// the field refuses (a plain field holds only permitted characters, a
// Vietnamese one also the results of its rules).
#include "fuzz/fuzz_support.h"
#include "gui/events.h"
#include "gui/key_table.h"
#include "gui/text_field.h"
#include "platform/host_window.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int MaxEvents = 3000;

struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    std::uint8_t Next() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
};

bool Allowed(const InputField& f, std::uint8_t c) {
    if (FieldCharPermitted(c)) return true;
    if (!f.vietnamese) return false;
    for (int i = 0; i < ComposeRuleCount; ++i)
        if (ComposeRules[i].result == c) return true;
    return false;
}

void Check(const InputField& f) {
    const int length = static_cast<int>(f.text.size());
    if (length > 255) std::abort();
    if (f.scroll < 0 || f.scroll > length) std::abort();
    if (f.view != f.text.substr(static_cast<std::size_t>(f.scroll), static_cast<std::size_t>(f.width))) std::abort();
    if (f.caret < 0 || f.caret > static_cast<int>(f.view.size()) || f.caret > f.width) std::abort();
    if (f.shown != f.view) std::abort();
    for (char c : f.text)
        if (!Allowed(f, static_cast<std::uint8_t>(c))) std::abort();
}

// The keys that do most: composing letters, Backspace, a few signs.
const char Keys[] = "aaeeoowwddsfrxjuAWDEO \b\b\b1.-";
const std::uint8_t Scans[] = {0x47, 0x4F, 0x4B, 0x4D, 0x53, 0x48, 0x50, 0x3B};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartEngineOnce();
    Reader in{data, size};
    const std::uint8_t shape = in.Next();
    InputField f;
    InitField(f, static_cast<std::int16_t>(300 + (shape & 0x1F)), 130, static_cast<std::int16_t>(in.Next() % 41));
    f.vietnamese = (shape & 0x80) != 0;

    ComposeRuleCount = in.Next() % 16;
    for (int i = 0; i < ComposeRuleCount; ++i) {
        ComposeRules[i].sequence[0] = in.Next();
        ComposeRules[i].sequence[1] = in.Next();
        ComposeRules[i].result = in.Next();
    }

    // A starting text as a page gives it, up to past 255 bytes.
    std::string start;
    for (int n = in.Next() * 2 % 300; n > 0; --n) {
        std::uint8_t c = in.Next();
        start.push_back(FieldCharPermitted(c) ? static_cast<char>(c) : 'a');
    }
    if (shape & 0x40) SetFieldText(f, start);
    Check(f);

    for (int n = 0; n < MaxEvents && in.left > 0; ++n) {
        const std::uint8_t kind = in.Next();
        const std::uint8_t a = in.Next();
        InputEvent e;
        switch (kind % 5) {
        case 0:
        case 1:
            e.charCode = a < 128 ? static_cast<std::uint8_t>(Keys[a % (sizeof Keys - 1)]) : a;
            break;
        case 2:
            e.scanCode = a < 200 ? Scans[a % sizeof Scans] : a;
            break;
        case 3:
        case 4: {
            // Around the click area: x - 8 ... x + 24 + 8 width + 8.
            const std::uint8_t b = in.Next();
            e.button = (b & 1) ? 1 : 0;
            e.x = static_cast<std::int16_t>(f.x + 16 + a * (8 * f.width + 24) / 255);
            e.y = static_cast<std::int16_t>(f.y - 5 + b % 51);
            if (kind % 5 == 4) e.charCode = static_cast<std::uint8_t>(Keys[b % (sizeof Keys - 1)]);
            break;
        }
        }
        FieldKey(f, e);
        Check(f);
        if ((kind & 0xF0) == 0xF0) {
            TickCount += kind & 0x0F;
            BlinkCaret(f);
        }
    }
    return 0;
}
