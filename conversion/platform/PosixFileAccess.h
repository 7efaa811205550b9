#ifndef JAROKONV_POSIX_FILE_ACCESS_H
#define JAROKONV_POSIX_FILE_ACCESS_H

#include "platform/PosixFileHelpers.h"

#include <sys/stat.h>

// Who may read a new file on POSIX: what it takes from the file it is made from.

// Whether this process may give a file to another user (root, or the capability alone).
bool MayGiveFilesAway();

// Gives a new file what its original allows, before the first byte is written: owner and group where this
// process may, then the access control list, or the permission bits where the original has none, and the
// user attributes. Where the group cannot be kept, the new group gets no rights and the others no more than
// the original's group could really do, its entry under the access list's mask (a group may be there to
// shut its members out), so that the file never opens to users the original kept out; nothing from the folder's default list, which the system added at creation.
// The file was created 0600, and a default list's entries are masked by that, so it is never wider than
// the original, even for a moment. Fails with InvalidOwnerCode when the owner cannot be the original's,
// unless `ownerMayChange`. Returns the file's status as its owner and group were set.
struct stat GiveAccessOf(const Descriptor& original, const struct stat& originalStatus, const Descriptor& file,
                         bool ownerMayChange);

#endif
