#pragma once
// Texts of the order files (archives, index, packages): the program keeps
// UTF-8 in memory, the files hold single-byte Windows-1252 texts.

#include <string>

namespace orvena::document {

// A text from a file: kept as it is when it is valid UTF-8 (ASCII included),
// otherwise read as Windows-1252.
std::string AnsiToUtf8(const std::string& text);
// A text for a file: Windows-1252 when every character has a byte there and
// those bytes do not also read as UTF-8; otherwise the UTF-8 bytes unchanged,
// so that AnsiToUtf8 gives back every text exactly.
std::string Utf8ToAnsi(const std::string& text);
// The Unicode code point of one Windows-1252 byte; the five bytes the code
// page leaves undefined stand for the C1 controls of the same value.
char32_t AnsiCharToCodePoint(unsigned char byte);

}   // namespace orvena::document
