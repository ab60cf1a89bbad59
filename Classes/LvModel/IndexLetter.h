#pragma once
// Index letters: the letter a name is filed under in the alphabetic indexes of the tables.
// A Chinese name is filed under the initial of its first character's Mandarin reading.
#include <string>
#include <string_view>

// The index letter of one UTF-16 character: a Latin letter in lower case, the Mandarin initial
// of a unified ideograph from U+4E00 to U+9FA5, and '#' for every other character.
char indexLetterForCharacter(char16_t c);

// The first UTF-16 unit of a UTF-8 text: a high surrogate for a character beyond the basic
// plane, U+FFFD for a broken byte, 0 for an empty text.
char16_t firstUtf16Unit(std::string_view utf8);

// The section letter of a name: its first character upper-cased when that is ASCII, else the
// upper-cased index letter of that character; "" for an empty name.
std::string sectionLetterForName(std::string_view name);
