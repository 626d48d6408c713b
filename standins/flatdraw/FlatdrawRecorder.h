// What the drawing engine stand-in records for tests: one line per call, "Name" followed by its
// window ("wnd" or "-"), its image key ("key" for a loaded image, "nokey" otherwise) where it
// takes one, and its other arguments. Reached with GetProcAddress on the engine's module.
#pragma once

#include <string>
#include <vector>

// Starts (or stops) recording; the record starts empty.
typedef void (*PFN_FLATDRAW_RECORD_CALLS)(bool bRecord);
// Hands over the calls recorded since the last take.
typedef void (*PFN_FLATDRAW_TAKE_CALLS)(std::vector<std::string>* pCalls);
