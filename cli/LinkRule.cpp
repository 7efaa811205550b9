#include "LinkRule.h"

#include "Messages.h"
#include "run/Folder.h"
#include "rules/RecordRules.h"

NativeString PathToRead(const NativeString& path, bool followLinks)
{
    return followLinks ? Folder::WhereNameLeads(path, true) : path;
}

// On Windows a link the system follows without a word shows only on a handle, and the protocol's own opens
// would refuse it as no regular file, without a word about links.
NativeString PathToPutBack(const NativeString& path, bool followLinks)
{
    const NativeString report = Folder::WhereNameLeads(path, followLinks);
    Folder::WhereNameLeads(BackupFileName(report), false);
    return report;
}

TaskOutcome SkippedLinkOutcome()
{
    TaskOutcome skipped(Outcome::Skipped);
    skipped.notes.push_back({Text(MessageId::SkippedSymbolicLinkNotFollowed)});
    skipped.fields.AddText("reason", NATIVE_TEXT("symbolic-link"));
    return skipped;
}
