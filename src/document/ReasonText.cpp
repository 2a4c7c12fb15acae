/*
 * Turns English reason texts into the program's language and fills in their arguments. Reason
 * translates the format, compares the conversions of both versions through FormatConversions, and
 * only then formats.
 */
#include "document/ReasonText.h"

#include <cstdarg>
#include <cstring>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"

namespace orvena::document {

std::vector<std::string> FormatConversions(const std::string& format)
{
    static constexpr const char* conversions = "diouxXeEfFgGaAcspn";
    std::vector<std::string> out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        // Flags, width and length letters are skipped up to the first conversion letter: "%-5.2f
        // mm, 100%%, %s" gives "%-5.2f" and "%s".
        size_t end = i + 1;
        while (end < format.size() && !std::strchr(conversions, format[end]))
            ++end;
        // An unfinished conversion counts whole, so that it never matches a
        // finished one.
        out.push_back(format.substr(i, end < format.size() ? end - i + 1 : std::string::npos));
        i = end;
    }
    return out;
}

std::string Reason(const char* format, ...)
{
    const std::string translated = CORVAApp::GetCurrent()->TranslateText(ReasonContext, format);
    // The comparison is exact, so "%3d" in place of "%d" also falls back to English. The pointer
    // may refer to the buffer of translated, which must therefore live until the formatting is
    // done.
    const char* used = FormatConversions(translated) == FormatConversions(format) ? translated.c_str() : format;
    va_list args;
    va_start(args, format);
    std::string text = StrPrintfV(used, args);
    va_end(args);
    return text;
}

std::string ReasonText(const char* text) { return CORVAApp::GetCurrent()->TranslateText(ReasonContext, text); }

}   // namespace orvena::document
