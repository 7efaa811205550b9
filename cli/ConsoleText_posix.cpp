// The standard streams on POSIX: bytes in the locale's codeset for people, UTF-8 for programs.
#include "ConsoleText.h"

#include "UsersCharset.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

const NativeString LineBreak = "\n";

namespace {

int DescriptorOf(StandardStream stream) { return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO; }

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
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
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
