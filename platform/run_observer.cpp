#include "platform/run_observer.h"

RunObserver Observer;

void NotePageStarted(const char* name) {
    if (Observer.pageStarted != nullptr) Observer.pageStarted(name);
}

void NoteBoxShown(const std::string& title, const std::string& text) {
    if (Observer.boxShown != nullptr) Observer.boxShown(title, text);
}

void NoteBoxAnswered(const std::string& title, const std::string& text, std::uint8_t answer) {
    if (Observer.boxAnswered != nullptr) Observer.boxAnswered(title, text, answer);
}

void NoteSlideShown(int number, const std::string& picture) {
    if (Observer.slideShown != nullptr) Observer.slideShown(number, picture);
}

void ResetRunObserver() { Observer = RunObserver{}; }

void NoteExiting(int code) {
    if (Observer.exiting != nullptr) Observer.exiting(code);
}
