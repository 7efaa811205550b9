#ifndef JAROKONV_LINK_RULE_H
#define JAROKONV_LINK_RULE_H

#include "FileTask.h"
#include "base/NativeString.h"

// One rule for a name that is a symbolic link, in every mode: without --follow-symlinks it is skipped (or,
// forced, refused with 681), so that nothing is read, checked or put back through a link planted in a
// shared folder; with it, the mode works on the file the link points to, where it lives.

// The path --info and --verify read: `path` itself, or with `followLinks` and a link at the name, the full
// path of the file it points to, looked at once, by an open. Without `followLinks` their own opens refuse a
// link with 681 (a mode skips a link its name shows before).
NativeString PathToRead(const NativeString& path, bool followLinks);

// The path --restore puts the backup back for: as PathToRead, and without `followLinks` a link at the name
// refused with 681 by an open, as is a backup that is a link, before the restore's own steps would refuse
// either as no regular file.
NativeString PathToPutBack(const NativeString& path, bool followLinks);

// A link skipped by a mode that only reads or puts back: its note says that --follow-symlinks is needed.
TaskOutcome SkippedLinkOutcome();

#endif
