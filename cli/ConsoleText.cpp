#include "ConsoleText.h"

#include "Interruption.h"
#include "Messages.h"

void ResultOutput::WriteLine(const NativeString& line, TextFor reader)
{
    if (WriteText(StandardStream::Output, line + LineBreak, reader) || failed_) {
        return;
    }
    failed_ = true;
    // Given up for an interruption, which stops the files after it: the line about it says what happened.
    if (InterruptionStatus() != 0)
        return;
    WriteText(StandardStream::Error, NATIVE_TEXT("amconv: ") + Text(MessageId::OutputLost) + LineBreak);
}
