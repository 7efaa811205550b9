// The standard streams on POSIX: bytes in the locale's codeset for people, UTF-8 for programs.
#include "ConsoleText.h"

#include "Interruption.h"
#include "UsersCharset.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

const NativeString LineBreak = "\n";

namespace {

int DescriptorOf(StandardStream stream) { return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO; }

// Whether a write to the stream can wait for a reader: a pipe, a socket, a terminal (stopped by Ctrl+S),
// but not a file.
bool CanWaitForAReader(StandardStream stream)
{
    const auto canWait = [](int descriptor) {
        struct stat status;
        return fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode);
    };
    static const bool output = canWait(STDOUT_FILENO);
    static const bool error = canWait(STDERR_FILENO);
    return stream == StandardStream::Output ? output : error;
}

// How long a wait for a reader goes between two looks for an interruption: a signal that came just before
// the wait began does not end it.
const int InterruptionLookMilliseconds = 200;

// Waits until the stream takes bytes (or has failed, which the write then reports). Once an interruption
// came it waits no more: a run stopped by a signal undoes itself and ends without a reader's help
// (amconv ... | sleep 20).
bool TakesBytes(int descriptor)
{
    for (;;) {
        const bool interrupted = InterruptionStatus() != 0;
        struct pollfd stream = {descriptor, POLLOUT, 0};
        const int ready = poll(&stream, 1, interrupted ? 0 : InterruptionLookMilliseconds);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true;
        if (interrupted)
            return false;
    }
}

}  // namespace

bool IsTerminal(StandardStream stream) { return isatty(DescriptorOf(stream)) == 1; }

std::size_t TerminalColumns(StandardStream stream)
{
    struct winsize size = {};
    if (ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return DefaultTerminalColumns;
    return size.ws_col;
}

bool WriteText(StandardStream stream, const NativeString& utf8, TextFor reader)
{
    const std::string text = reader == TextFor::People ? InUsersCharset(utf8) : utf8;
    const int descriptor = DescriptorOf(stream);
    const bool canWait = CanWaitForAReader(stream);
    for (std::size_t done = 0; done < text.size();) {
        // Where a write can wait, no more at once than a pipe found ready takes without waiting.
        const std::size_t count = canWait ? std::min<std::size_t>(text.size() - done, PIPE_BUF) : text.size() - done;
        if (canWait && !TakesBytes(descriptor))
            return false;
        const ssize_t written = write(descriptor, text.data() + done, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}
