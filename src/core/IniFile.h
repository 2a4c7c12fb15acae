#pragma once
// The values of a Windows INI text file, read by the rules of the Windows
// profile functions: section and key names without regard to case, blanks
// around names and values dropped, one pair of enclosing quotes removed, the
// first occurrence of a key wins, lines starting with ';' are comments, a
// leading UTF-8 byte-order mark is skipped. Values that are not valid UTF-8
// are taken as Windows-1252 and converted to UTF-8.
//
// Readers of the program's INI files (job files, alignment info) share it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

class IniFile {
public:
    // The Windows profile functions hand out at most this many characters.
    static constexpr size_t MaxTextLength = 511;

    // Replaces the values by those of the text.
    void Parse(const std::string& content);
    // Reads the whole file and parses it; false (no values) when it cannot
    // be read or is larger than `maxSize` bytes.
    bool Load(const std::filesystem::path& path, std::uintmax_t maxSize);

    // The whole value, or null when the key is absent.
    const std::string* Find(const char* section, const char* key) const;
    // The value cut to MaxTextLength characters; empty when absent.
    std::string GetText(const char* section, const char* key) const;
    // As GetPrivateProfileInt: the default when the key is absent, the
    // leading number of the value otherwise (0 when it has none).
    int GetInt(const char* section, const char* key, int defaultValue) const;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_Values;
};
