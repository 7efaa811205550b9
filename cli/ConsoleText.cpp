#include "ConsoleText.h"

#include "Messages.h"

void ResultOutput::WriteLine(const NativeString& line, TextFor reader)
{
    if (WriteText(StandardStream::Output, line + LineBreak, reader) || failed_) {
        return;
    }
    failed_ = true;
    WriteText(StandardStream::Error, NATIVE_TEXT("amconv: ") + Text(MessageId::OutputLost) + LineBreak);
}
