#ifndef JAROKONV_BREAK_BYTE_SCAN_H
#define JAROKONV_BREAK_BYTE_SCAN_H

// Finds the bytes that matter to the reading rules, LF, CR and 0x1A, in one block of input: a class with
// Reset() and Next(position, end). Two do the same job; a build takes the SSE2 one where its compiler
// targets SSE2, else the portable one (the 32-bit build). The tests and the fuzz target run both.
#ifdef __SSE2__
#include "pipeline/BreakByteScan_sse2.h"
using BreakByteScan = Sse2BreakByteScan;
#else
#include "pipeline/BreakByteScan_portable.h"
using BreakByteScan = PortableBreakByteScan;
#endif

#endif
