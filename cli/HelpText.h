#ifndef JAROKONV_HELP_TEXT_H
#define JAROKONV_HELP_TEXT_H

#include "base/NativeString.h"

// What `amconv --help` prints, in the language in use, with "\n" line breaks: a usage line for each mode
// and every option with its text, both made from the option table, and the catalogue's explanations.
NativeString HelpText();

#endif
