#ifndef JAROKONV_TESTS_BREAK_BYTE_SCANS_H
#define JAROKONV_TESTS_BREAK_BYTE_SCANS_H

// Every byte scan this compiler can build, so that the reader's tests and the fuzz target run each: the
// portable one ships in the 32-bit build, the SSE2 one in every x86_64 build.

#include "pipeline/BreakByteScan_portable.h"
#ifdef __SSE2__
#include "pipeline/BreakByteScan_sse2.h"
#endif

#include <tuple>

#ifdef __SSE2__
using BreakByteScans = std::tuple<PortableBreakByteScan, Sse2BreakByteScan>;
#else
using BreakByteScans = std::tuple<PortableBreakByteScan>;
#endif

// Calls `body(scan)` with a default-made object of each scan; a generic lambda takes its type with
// decltype.
template <typename Body>
void ForEachBreakByteScan(Body&& body)
{
    std::apply([&body](auto... scan) { (body(scan), ...); }, BreakByteScans{});
}

#endif
