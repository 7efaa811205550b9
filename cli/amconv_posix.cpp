// amconv's start on POSIX.
#include "Amconv.h"
#include "Interruption.h"

#include <csignal>

int main(int argc, char** argv)
{
    // An interruption lets the run in progress undo itself. A reader that goes away (amconv ... | head -1)
    // is no interruption: writes then fail with EPIPE, which is reported, and every file is still converted.
    WatchForInterruption();
    // A file-size limit (ulimit -f) must fail the one write with EFBIG, which is reported, not end the batch.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunAmconv(std::vector<NativeString>(argv + 1, argv + argc));
}
