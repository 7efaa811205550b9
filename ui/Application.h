#ifndef JAROKONV_APPLICATION_H
#define JAROKONV_APPLICATION_H

#include <string>

// What belongs to the program as a whole rather than to its window: its title and its message loops.

// The application title, formed once from the executable's file name; the caption of every error box.
const std::wstring& ApplicationTitle();

// Handles every message that is waiting, then returns without waiting for more.
void ProcessPendingMessages();

// Handles messages until the program is asked to quit; returns the exit code.
int RunMessageLoop();

#endif
