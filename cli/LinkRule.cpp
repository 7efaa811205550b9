#include "LinkRule.h"

#include "Messages.h"
#include "platform/FileLayer.h"
#include "rules/RecordRules.h"

namespace {

// The path a link at `path` leads to, looked at by an open (refused with 681, or followed).
NativeString LookedAtByOpen(const NativeString& path, LinkAtName links)
{
    // A name that nothing has is the mode's to report as missing.
    if (!NameIsTaken(path))
        return path;
    const InputFile file(path, links);
    const FileLocation location = file.Location();
    return location.reachedThroughLink ? location.fullPath : path;
}

}  // namespace

NativeString PathToRead(const NativeString& path, bool followLinks)
{
    return followLinks ? LookedAtByOpen(path, LinkAtName::Follow) : path;
}

// On Windows a link the system follows without a word shows only on a handle, and the protocol's own opens
// would refuse it as no regular file, without a word about links.
NativeString PathToPutBack(const NativeString& path, bool followLinks)
{
    const NativeString report = LookedAtByOpen(path, followLinks ? LinkAtName::Follow : LinkAtName::Refuse);
    LookedAtByOpen(BackupFileName(report), LinkAtName::Refuse);
    return report;
}

TaskOutcome SkippedLinkOutcome()
{
    TaskOutcome skipped(Outcome::Skipped);
    skipped.notes.push_back({Text(MessageId::SkippedSymbolicLinkNotFollowed)});
    skipped.fields.AddText("reason", NATIVE_TEXT("symbolic-link"));
    return skipped;
}
