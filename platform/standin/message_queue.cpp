#include "platform/standin/message_queue.h"

namespace standin {

std::deque<Queued> Queue;

namespace {
// The character of the key down last taken from the queue, which
// TranslateMessage turns into a WM_CHAR; -1 for none.
int LastTakenChar = -1;
}  // namespace

Queued& Enqueue(UINT message, WPARAM wParam, LPARAM lParam, DWORD time, int ch) {
    MSG m{};
    m.hwnd = message == WM_QUIT ? nullptr : TheWindow;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    Queue.push_back({m, ch, false});
    return Queue.back();
}

bool TakeQueued(MSG* msg, bool remove) {
    if (Queue.empty()) return false;
    Queued q = Queue.front();
    if (remove) Queue.pop_front();
    *msg = q.msg;
    LastTakenChar = q.ch;
    return true;
}

void TookMadeUp() { LastTakenChar = -1; }

void ClearQueue() {
    Queue.clear();
    LastTakenChar = -1;
}

}  // namespace standin

// The WM_CHAR of a character key goes first in the queue, as Windows posts it.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN || standin::LastTakenChar < 0) return FALSE;
    MSG m = *msg;
    m.message = WM_CHAR;
    m.wParam = static_cast<WPARAM>(standin::LastTakenChar);
    standin::Queue.push_front({m, -1, false});
    standin::LastTakenChar = -1;
    return TRUE;
}
