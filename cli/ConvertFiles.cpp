#include "ConvertFiles.h"

#include "ConsoleText.h"
#include "InOutError.h"
#include "TerminalProgress.h"

#include <exception>
#include <new>
#include <optional>

namespace {

// Runs one conversion; returns the failure's message, or nothing when the file was converted.
// Not only file errors: running out of memory on one file must not end the whole batch.
std::optional<NativeString> FailureOf(const NativeString& path, const ConvertFunction& convert,
                                      ProgressSink& progress)
{
    try {
        convert(path, progress);
        return std::nullopt;
    } catch (const EInOutError& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return NativeString(NATIVE_TEXT("Out of memory"));
    } catch (const std::exception& error) {
        return FromUtf8(error.what());
    } catch (...) {
        return NativeString(NATIVE_TEXT("Unknown failure"));
    }
}

}  // namespace

NativeString FileNamePart(const NativeString& path)
{
#ifdef _WIN32
    const std::size_t separator = path.find_last_of(L"\\/:");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    return separator == NativeString::npos ? path : path.substr(separator + 1);
}

int ConvertFiles(const std::vector<NativeString>& paths, const ConvertFunction& convert)
{
    const bool showProgress = IsTerminal(StandardStream::Error);
    int status = 0;
    for (const NativeString& path : paths) {
        std::optional<NativeString> failure;
        {
            TerminalProgress progress(showProgress);
            failure = FailureOf(path, convert, progress);
        }  // the bar is cleared here, before the result line
        if (!failure) {
            WriteText(StandardStream::Output,
                      NATIVE_TEXT("A ") + FileNamePart(path) + NATIVE_TEXT(" elkészült.") + LineBreak);
        } else {
            WriteText(StandardStream::Error,
                      NATIVE_TEXT("amconv: ") + path + NATIVE_TEXT(": ") + ErrorBoxText(*failure) + LineBreak);
            status = 1;
        }
    }
    return status;
}
