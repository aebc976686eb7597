// What a runner of the installer (the simulator, a test) may watch: the
// pages as they start and the installer's own message boxes. Every hook is
// null in the product; the code that raises an event calls the Note*
// function, which does nothing while its hook is null.
#pragma once

#include <cstdint>
#include <string>

struct RunObserver {
    // A page of the installer has started; name is its function's name
    // ("WelcomePage").
    void (*pageStarted)(const char* name) = nullptr;
    // The installer's own message box is drawn and presented and its wait
    // loop is about to read input.
    void (*boxShown)(const std::string& title, const std::string& text) = nullptr;
    // The box has been answered (AnswerOk 1, AnswerYes 2, AnswerNo 8) and
    // the screen under it restored.
    void (*boxAnswered)(const std::string& title, const std::string& text, std::uint8_t answer) = nullptr;
    // The copy page's slide show has presented its picture number (1 for
    // the first) on the screen; picture is the file's name.
    void (*slideShown)(int number, const std::string& picture) = nullptr;
    // The program ends at once with code, from a fatal box or a run-time
    // error (a run that returns gives its code to its caller instead).
    void (*exiting)(int code) = nullptr;
};

extern RunObserver Observer;

void NotePageStarted(const char* name);
void NoteBoxShown(const std::string& title, const std::string& text);
void NoteBoxAnswered(const std::string& title, const std::string& text, std::uint8_t answer);
void NoteSlideShown(int number, const std::string& picture);
void NoteExiting(int code);

// Every hook null again.
void ResetRunObserver();
