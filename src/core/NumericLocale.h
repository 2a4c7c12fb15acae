#pragma once
// The program's numeric locale: the decimal separator of numbers shown in and
// typed into dialogs and of numbers in the text files the program writes.
// "English" uses '.', "German" uses ','. The C library's own locale stays "C"
// for the whole process (setlocale is process-wide and would race with OpenMP
// workers formatting log lines); this class formats in the C locale and swaps
// the separator, and parses by swapping back and then applying the C library's
// sscanf rules, so "1.5abc" reads as 1.5 and " 2" as 2.
//
// The current locale is one process-wide value; any thread may read it.

#include <cstdarg>
#include <string>

class NumericLocale {
public:
    enum Kind { English = 0, German = 1 };

    static Kind Get();
    static void Set(Kind kind);
    // "English" or "German", the names the program uses for the two locales.
    static const char* Name(Kind kind);
    static char DecimalSeparator(Kind kind) { return kind == German ? ',' : '.'; }
    static char DecimalSeparator() { return DecimalSeparator(Get()); }

    // printf-style formatting under the current locale: only the radix
    // character of floating-point conversions (%f %e %g %a) changes; strings
    // and integers are copied as they are.
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::string FormatIn(Kind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static std::string FormatV(Kind kind, const char* format, va_list args);

    // One number read like sscanf(text, "%f" / "%lf" / "%d"): leading blanks
    // are skipped and reading stops at the first character that does not fit.
    // False, with `value` untouched, when no number could be read.
    //
    // ParseFloat and ParseDouble read what the user typed into a field: a
    // point and a comma are both taken as the decimal separator, whatever the
    // locale, so "1.5" and "1,5" give 1.5 in either language. ParseFloatIn and
    // ParseDoubleIn read the locale's separator only, as files need it (a
    // comma may separate fields there).
    static bool ParseFloat(const std::string& text, float& value);
    static bool ParseDouble(const std::string& text, double& value);
    static bool ParseInt(const std::string& text, int& value);
    static bool ParseFloatIn(Kind kind, const std::string& text, float& value);
    static bool ParseDoubleIn(Kind kind, const std::string& text, double& value);

    // Switches the locale for the lifetime of the object and restores the
    // previous one, as the settings writers and the text importers do.
    class Scope {
    public:
        explicit Scope(Kind kind) : m_saved(Get()) { Set(kind); }
        ~Scope() { Set(m_saved); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Kind m_saved;
    };
};
