#ifndef JAROKONV_ASCII_LETTERS_H
#define JAROKONV_ASCII_LETTERS_H

// The upper-case form of a character of a name, a to z alone changed: a locale-dependent mapping could turn
// other letters into A, M or B. No unit of a character beyond ASCII (a UTF-8 byte, a UTF-16 unit) equals an
// ASCII one, so comparing the results matches ASCII letters in any case and nothing else.
template <typename Char>
Char AsciiUpper(Char c)
{
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

#endif
