#ifndef JAROKONV_LEFTOVER_NAMES_H
#define JAROKONV_LEFTOVER_NAMES_H

#include "base/NativeString.h"

#include <cstdint>
#include <optional>

// The names a run gives, in a report's folder, to the files it has there for a moment only: a new file not
// yet moved into place, a converted file moved aside, a name about to be removed. Such a file is left only
// when the run is stopped where it cannot clean up (kill -9, a power cut), so its name says whose it is:
// "~JK", 16 hexadecimal digits (random, so that no other program guesses it and acts on it), ".", the
// name of the file it belongs to, "." and its kind: "~JK0123456789ABCDEF.R.AMB.tmp". It never ends like a
// report's name, so a pattern such as *.AM? never takes it for one.

enum class LeftoverKind {
    Written,  // "tmp": a new file written before it takes its name, or a converted file moved aside
    Removed,  // "del": a name moved aside to be removed
};

// The name, for a file that belongs to `ownerName` (a name without folder). A name too long to carry its
// owner's (the system's limit is 255 units) gets none, and then nothing finds it again.
NativeString LeftoverName(const NativeString& ownerName, std::uint64_t random, LeftoverKind kind);

// What every such name begins with, for a listing of the folder that the system can narrow down.
NativeString LeftoverNameBeginning();

// The name of the file that `name` (a name without folder) belongs to, when it is such a name.
std::optional<NativeString> LeftoverOwner(const NativeString& name);

#endif
