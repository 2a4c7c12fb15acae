/*
 * Turns numbers into text and text into numbers with a locale-dependent decimal separator,
 * whatever locale the process runs in. Formatting splits a printf format into single conversions,
 * prints each one under the C locale and then puts the separator into floating results only.
 * Parsing goes the other way: the text is first rewritten to use a point, then scanned under the C
 * locale. The current kind is one process-wide atomic, read by Format, while the calls that take a
 * kind, and the plain parsers, don't depend on it.
 */
#include "core/NumericLocale.h"

#include <algorithm>

#include <locale.h>
#include <clocale>

#include <sys/types.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

std::atomic<int> g_kind{NumericLocale::English};

// The C locale as a per-thread locale object: uselocale() changes only the
// calling thread, so parsing never disturbs other threads.
locale_t CLocale()
{
    // Created once, on first use, and kept for the life of the process; C++ makes this
    // initialisation safe when several threads arrive together.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

class CLocaleScope {
public:
    // uselocale returns the locale it replaces, so the destructor can put back the thread's own
    // setting on every way out of the scope, exceptions included.
    CLocaleScope() : m_old(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }

private:
    locale_t m_old;
};

// Prints one value with a spec that holds exactly one conversion and no '*'. The spec's length
// modifier and letter must fit T, since snprintf can't check them.
template <typename T>
void AppendPrintf(std::string& out, const std::string& spec, T value, char separator, bool isFloating)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    // A negative count is snprintf's encoding error; the conversion then adds nothing to the
    // output.
    if (n < 0)
        return;
    std::string piece;
    // n leaves out the terminator, so 127 characters still fit in the buffer, while 128 take the
    // second pass with 129 bytes, the last of which is dropped afterwards.
    if (static_cast<size_t>(n) < sizeof small) {
        piece.assign(small, static_cast<size_t>(n));
    } else {
        piece.resize(static_cast<size_t>(n) + 1);
        std::snprintf(piece.data(), piece.size(), spec.c_str(), value);
        piece.resize(static_cast<size_t>(n));
    }
    // One character replaces another, so padding stays right: 3.14159 with "%6.2f" and a comma
    // gives "  3,14".
    if (isFloating && separator != '.')
        for (char& c : piece)
            if (c == '.')
                c = separator;
    out += piece;
}

// Exchanges point and separator. With a comma, "1,5" becomes "1.5", while "1.5" becomes "1,5" and
// scans as 1.
std::string SwapSeparators(const std::string& text, char separator)
{
    std::string s = text;
    if (separator == '.')
        return s;
    for (char& c : s) {
        if (c == separator)
            c = '.';
        else if (c == '.')
            c = separator;   // a point is no radix in this locale: make it stop the number
    }
    return s;
}

// Succeeds when a number starts the text, after optional white space; what follows is ignored, so
// "12abc" gives 12. The format must match T.
template <typename T>
bool ScanOne(const std::string& text, const char* format, T& value)
{
    // Scanning into a local leaves the caller's value untouched on failure.
    T v{};
    int n;
    {
        CLocaleScope c;
        n = std::sscanf(text.c_str(), format, &v);
    }
    if (n != 1)
        return false;
    value = v;
    return true;
}

}   // namespace

NumericLocale::Kind NumericLocale::Get() { return static_cast<Kind>(g_kind.load(std::memory_order_relaxed)); }

// Any kind but German is stored as English, so Get's cast can only yield one of these two. Relaxed
// order is enough because no other data is published along with the kind.
void NumericLocale::Set(Kind kind) { g_kind.store(kind == German ? German : English, std::memory_order_relaxed); }

const char* NumericLocale::Name(Kind kind) { return kind == German ? "German" : "English"; }

std::string NumericLocale::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The kind is read once per call, so a Set from another thread can't mix separators within one
    // string.
    std::string s = FormatV(Get(), format, args);
    va_end(args);
    return s;
}

std::string NumericLocale::FormatIn(Kind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = FormatV(kind, format, args);
    va_end(args);
    return s;
}

// Walks the format one conversion at a time so that only the numbers of
// floating conversions get the locale's separator; a blanket swap would also
// change points inside %s arguments such as file names.
std::string NumericLocale::FormatV(Kind kind, const char* format, va_list args)
{
    const char separator = DecimalSeparator(kind);
    std::string out;
    if (!format)
        return out;
    va_list ap;
    // Arguments are taken from a copy, leaving the caller's list where it was. The null return
    // comes before this point, so va_end below always has its match.
    va_copy(ap, args);
    CLocaleScope c;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        const char* q = p + 1;
        // The spec is rebuilt with each '*' replaced by its number, so that snprintf needs only
        // the value itself.
        std::string spec = "%";
        // The test of *q is needed because strchr also finds the terminating zero and would run
        // past the end.
        while (*q && std::strchr("-+ #0'", *q))
            spec += *q++;
        if (*q == '*') {
            // A negative width works as in C: -8 turns "%*d" into "%-8d", which aligns left.
            spec += std::to_string(va_arg(ap, int));
            ++q;
        } else {
            while (std::isdigit(static_cast<unsigned char>(*q)))
                spec += *q++;
        }
        if (*q == '.') {
            ++q;
            if (*q == '*') {
                int precision = va_arg(ap, int);
                // A negative precision counts as none, so "%.*f" with -1 becomes "%f" and prints
                // six decimals.
                if (precision >= 0)
                    spec += "." + std::to_string(precision);
                ++q;
            } else {
                spec += '.';
                while (std::isdigit(static_cast<unsigned char>(*q)))
                    spec += *q++;
            }
        }
        // Length modifiers: 0 none, 1 hh, 2 h, 3 l, 4 ll, 5 L, 6 j, 7 z, 8 t.
        int length = 0;
        // The doubled letters are tested before the single ones; otherwise "%lld" would leave its
        // second l to be taken as the conversion.
        if (q[0] == 'h' && q[1] == 'h') {
            length = 1;
            spec += "hh";
            q += 2;
        } else if (q[0] == 'h') {
            length = 2;
            spec += 'h';
            ++q;
        } else if (q[0] == 'l' && q[1] == 'l') {
            length = 4;
            spec += "ll";
            q += 2;
        } else if (q[0] == 'l') {
            length = 3;
            spec += 'l';
            ++q;
        } else if (q[0] == 'L' || q[0] == 'q') {
            length = 5;
            spec += 'L';
            ++q;
        } else if (q[0] == 'j') {
            length = 6;
            spec += 'j';
            ++q;
        } else if (q[0] == 'z' || q[0] == 'Z') {
            length = 7;
            spec += 'z';
            ++q;
        } else if (q[0] == 't') {
            length = 8;
            spec += 't';
            ++q;
        }
        const char conv = *q;
        if (!conv) {
            // The format ended inside a conversion: the tail is copied as it stands, so "50%"
            // stays "50%".
            out.append(p);
            break;
        }
        spec += conv;
        ++q;
        switch (conv) {
        case 'd':
        case 'i':
            switch (length) {
            case 3:
                AppendPrintf(out, spec, va_arg(ap, long), separator, false);
                break;
            case 4:
                AppendPrintf(out, spec, va_arg(ap, long long), separator, false);
                break;
            case 6:
                AppendPrintf(out, spec, va_arg(ap, intmax_t), separator, false);
                break;
            case 7:
                AppendPrintf(out, spec, va_arg(ap, ssize_t), separator, false);
                break;
            case 8:
                AppendPrintf(out, spec, va_arg(ap, ptrdiff_t), separator, false);
                break;
            // hh and h also land here, since char and short arrive promoted to int. The spec keeps
            // the modifier, so snprintf narrows the value: "%hhd" with 300 prints 44.
            default:
                AppendPrintf(out, spec, va_arg(ap, int), separator, false);
                break;
            }
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            switch (length) {
            case 3:
                AppendPrintf(out, spec, va_arg(ap, unsigned long), separator, false);
                break;
            case 4:
                AppendPrintf(out, spec, va_arg(ap, unsigned long long), separator, false);
                break;
            case 6:
                AppendPrintf(out, spec, va_arg(ap, uintmax_t), separator, false);
                break;
            case 7:
                AppendPrintf(out, spec, va_arg(ap, size_t), separator, false);
                break;
            case 8:
                AppendPrintf(out, spec, va_arg(ap, ptrdiff_t), separator, false);
                break;
            default:
                AppendPrintf(out, spec, va_arg(ap, unsigned int), separator, false);
                break;
            }
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // A float arrives promoted to double, and l changes nothing for these conversions, so
            // only L needs its own type.
            if (length == 5)
                AppendPrintf(out, spec, va_arg(ap, long double), separator, true);
            else
                AppendPrintf(out, spec, va_arg(ap, double), separator, true);
            break;
        case 'c':
            if (length == 3)
                AppendPrintf(out, spec, static_cast<wint_t>(va_arg(ap, wint_t)), separator, false);
            else
                AppendPrintf(out, spec, va_arg(ap, int), separator, false);
            break;
        case 's':
            if (length == 3)
                AppendPrintf(out, spec, va_arg(ap, const wchar_t*), separator, false);
            else
                AppendPrintf(out, spec, va_arg(ap, const char*), separator, false);
            break;
        case 'p':
            AppendPrintf(out, spec, va_arg(ap, void*), separator, false);
            break;
        case 'm':
            out += std::strerror(errno);
            break;
        case 'n':
            // Writing through %n is a classic format-string hazard: the
            // argument is consumed and nothing is stored.
            (void)va_arg(ap, void*);
            break;
        default:
            // An unknown conversion is copied verbatim and reads no value, though any '*' before
            // it has already taken its int.
            out.append(p, static_cast<size_t>(q - p));
            break;
        }
        p = q;
    }
    va_end(ap);
    return out;
}

bool NumericLocale::ParseFloatIn(Kind kind, const std::string& text, float& value)
{
    return ScanOne(SwapSeparators(text, DecimalSeparator(kind)), "%f", value);
}

bool NumericLocale::ParseDoubleIn(Kind kind, const std::string& text, double& value)
{
    return ScanOne(SwapSeparators(text, DecimalSeparator(kind)), "%lf", value);
}

// Takes no separator into account: "12,5" gives 12.
bool NumericLocale::ParseInt(const std::string& text, int& value) { return ScanOne(text, "%d", value); }

namespace {

// Lets the plain parsers accept comma and point alike. Grouped digits aren't understood: "1.234,5"
// becomes "1.234.5" and scans as 1.234.
std::string WithPointSeparator(const std::string& text)
{
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

}   // namespace

bool NumericLocale::ParseFloat(const std::string& text, float& value)
{
    return ScanOne(WithPointSeparator(text), "%f", value);
}

bool NumericLocale::ParseDouble(const std::string& text, double& value)
{
    return ScanOne(WithPointSeparator(text), "%lf", value);
}
