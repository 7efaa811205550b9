#ifndef JAROKONV_TESTS_BREAK_BYTE_SCAN_TYPES_H
#define JAROKONV_TESTS_BREAK_BYTE_SCAN_TYPES_H

// The byte scans as GoogleTest's list of types for a typed test, each named in the test's name.

#include "BreakByteScans.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>

template <typename>
struct GTestTypesOf;

template <typename... Scans>
struct GTestTypesOf<std::tuple<Scans...>> {
    using Types = testing::Types<Scans...>;
};

using BreakByteScanTypes = GTestTypesOf<BreakByteScans>::Types;

struct BreakByteScanNames {
    template <typename Scan>
    static std::string GetName(int)
    {
        return std::is_same<Scan, PortableBreakByteScan>::value ? "Portable" : "Sse2";
    }
};

#endif
