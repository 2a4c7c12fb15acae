#include "document/AnsiText.h"

#include <cstdint>

namespace orvena::document {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                               0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                               0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code point at s[i] and its length in bytes; 0 bytes when s[i] starts no
// valid UTF-8 sequence (overlong forms and surrogates are not valid).
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& cp)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    char32_t min = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsValidUtf8(const std::string& s)
{
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = DecodeUtf8(s, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}   // namespace

std::string AnsiToUtf8(const std::string& text)
{
    if (IsValidUtf8(text))
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char ch : text)
        AppendUtf8(out, AnsiCharToCodePoint(static_cast<unsigned char>(ch)));
    return out;
}

char32_t AnsiCharToCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && High[byte - 0x80] != 0)
        return High[byte - 0x80];
    return byte;
}

std::string Utf8ToAnsi(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    char32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = DecodeUtf8(text, i, cp);
        if (n == 0)
            return text;   // not UTF-8: bytes of a file, kept as they came
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        int byte = -1;
        for (int k = 0; k < 32; ++k)
            if (High[k] == cp)
                byte = 0x80 + k;
        if (byte < 0)
            return text;
        out += static_cast<char>(byte);
    }
    // Windows-1252 bytes that also read as UTF-8 would come back as other
    // characters: such a text keeps its UTF-8 form.
    return out != text && IsValidUtf8(out) ? text : out;
}

}   // namespace orvena::document
