// Interruptions on POSIX: the handler only notes the first signal; everything else happens in the run.
#include "Interruption.h"

#include "base/InOutError.h"

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t interruptingSignal = 0;

void NoteSignal(int signal, siginfo_t* information, void*)
{
    // A write to a pipe whose reader went away raises SIGPIPE in the writer itself: the write fails with
    // EPIPE, which is reported, and the batch goes on (amconv ... | head -1 still converts every file).
    if (signal == SIGPIPE && information != nullptr && information->si_code == SI_USER &&
        information->si_pid == getpid())
        return;
    if (interruptingSignal == 0)
        interruptingSignal = signal;
}

}  // namespace

void WatchForInterruption()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = NoteSignal;
    // Restarted: no system call of the run fails for the signal; the run sees it at its next line.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &action, nullptr);
}

int InterruptionStatus() { return interruptingSignal == 0 ? 0 : 128 + interruptingSignal; }

NativeString InterruptionName()
{
    switch (interruptingSignal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "signal " + std::to_string(interruptingSignal);
    }
}

void ThrowIfInterrupted()
{
    if (interruptingSignal != 0)
        throw EInOutError(CancelledCode);
}
