#ifndef JAROKONV_REFERENCE_CONVERSION_H
#define JAROKONV_REFERENCE_CONVERSION_H

#include "RecordRules.h"

#include <string>

// The reading rules written as a plain byte-by-byte loop over the whole file, to check the block reader
// against; records go through RewriteRecordLine, whose rules are tested on their own.
std::string ReferenceConversion(const std::string& in, RecordLayout layout);

#endif
