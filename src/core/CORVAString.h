#pragma once
// printf-style formatting into std::string, never truncated.

#include <cstdarg>
#include <string>

std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrPrintfV(const char* format, va_list args);
