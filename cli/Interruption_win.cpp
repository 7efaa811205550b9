// Interruptions on Windows: the console's control handler runs on a thread of its own and only notes the
// event. After a close, log-off or shutdown the process ends as soon as the handler returns, so the
// handler then waits: the main thread finishes the undo and ends the process itself (the system gives it
// a few seconds).
#include "Interruption.h"

#include "Messages.h"
#include "base/InOutError.h"

#include <windows.h>

namespace {

// The console event that came first, plus one; 0 while none did.
volatile LONG interruptingEvent = 0;

BOOL WINAPI NoteConsoleEvent(DWORD event)
{
    InterlockedCompareExchange(&interruptingEvent, static_cast<LONG>(event) + 1, 0);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void WatchForInterruption() { SetConsoleCtrlHandler(NoteConsoleEvent, TRUE); }

// As a POSIX shell counts: Ctrl+C and Ctrl+Break as SIGINT (130), the console going away as SIGHUP (129).
int InterruptionStatus()
{
    const LONG event = interruptingEvent;
    if (event == 0)
        return 0;
    return event - 1 == CTRL_C_EVENT || event - 1 == CTRL_BREAK_EVENT ? 130 : 129;
}

NativeString InterruptionName()
{
    switch (interruptingEvent - 1) {
    case CTRL_C_EVENT:
        return L"Ctrl+C";
    case CTRL_BREAK_EVENT:
        return L"Ctrl+Break";
    case CTRL_LOGOFF_EVENT:
        return Text(MessageId::InterruptedByLogOff);
    case CTRL_SHUTDOWN_EVENT:
        return Text(MessageId::InterruptedByShutdown);
    default:
        return Text(MessageId::InterruptedByConsoleClosing);
    }
}

void ThrowIfInterrupted()
{
    if (interruptingEvent != 0)
        throw EInOutError(CancelledCode);
}
