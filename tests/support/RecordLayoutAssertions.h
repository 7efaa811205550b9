#ifndef JAROKONV_TESTS_RECORD_LAYOUT_ASSERTIONS_H
#define JAROKONV_TESTS_RECORD_LAYOUT_ASSERTIONS_H

// Layouts in assertions. The core never compares layouts (it reads their fields), so equality, as the same
// row of RecordLayouts, and printing by name are the tests' alone.

#include "rules/RecordLayouts.h"

#include <cstring>
#include <ostream>

inline bool operator==(const RecordLayout& a, const RecordLayout& b) { return std::strcmp(a.name, b.name) == 0; }

inline void PrintTo(const RecordLayout& layout, std::ostream* out) { *out << layout.name; }

#endif
