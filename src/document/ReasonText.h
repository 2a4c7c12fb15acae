#pragma once
// The failure reasons of the file readers and writers in the program's
// language. A reason is an English printf format that goes through the German
// catalogue (context "FileReasons", keyed by the English text) before it takes
// its arguments, so that numbers and paths stay as they are and the German
// wording can order the sentence its own way around them.

#include <string>
#include <vector>

namespace orvena::document {

inline constexpr const char* ReasonContext = "FileReasons";

// The translated format filled with the arguments. A translation whose
// conversions differ from the English format's (in kind or order) is not
// used: the English text is, so that a faulty catalogue entry never reads
// the wrong argument.
std::string Reason(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A reason without arguments that is kept as a plain text (a table of
// texts, a text handed on as const char*); '%' is not special here.
std::string ReasonText(const char* text);

// Marks a reason text kept as const char* for the catalogue; it is
// translated where it is used, with ReasonText.
constexpr const char* ReasonNoop(const char* text) { return text; }

// The conversions of a printf format in order ("%d", "%s", "%llu"); "%%"
// is no conversion. Flags, width and precision are part of each entry.
std::vector<std::string> FormatConversions(const std::string& format);

}   // namespace orvena::document
