#pragma once
// Reduction parameter files (".log"): sections of key-value lines, read once
// for one import of a reduction job.
//
//   [Params]            ; a comment runs from the first ';' to the line's end
//   Input=crown.asc
//   BuccalAxis0=0.0
//
// Blanks and tabs at the start of a line are dropped, nothing else is
// trimmed: blanks around the separator stay part of key and value. A key is
// the text before the first separator after the line's first character; the
// first value of a key in a section wins, and a section named again goes on.
// The file is unreadable (Read fails, the map stays empty) when it cannot be
// opened, when a section line is shorter than two characters, lacks its ']'
// or names nothing, when an entry line is shorter than two characters, has no
// separator after its first character or an empty value, and when an entry
// comes before the first section.
//
// Numbers are read in the classic locale (decimal point '.'): leading blanks
// skipped, the longest number at the start taken, 0 for a text that begins
// with none.
//
// Created on the stack for one import; user-interface thread only.

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>

#include "core/CORVABase.h"

class CTovak_ParameterFile : public CORVABase {
public:
    static constexpr const char* ParamsSection = "Params";
    static constexpr const char* NotFoundPrefix = "Parser: ";
    static constexpr const char* NotFoundSuffix = ": not found";

    using Section = std::map<std::string, std::string>;

    CTovak_ParameterFile();
    ~CTovak_ParameterFile() override;

    // 0 with the filled map, or -1 (empty map) when the file cannot be opened
    // or breaks a rule above.
    int Read(const std::filesystem::path& path, char separator = '=');
    // The same rules on a text already in memory.
    int ReadText(const std::string& text, char separator = '=');

    // The value as read; empty when the section or the key is missing.
    std::string GetValue(const std::string& section, const std::string& key) const;
    // 0 with the number; -1 after the message "Parser: <key>: not found" when
    // the value is missing or empty (out then unchanged).
    int GetFloat(const std::string& section, const std::string& key, float& out) const;
    int GetInt(const std::string& section, const std::string& key, int& out) const;

    const std::map<std::string, Section>& GetSections() const { return m_Sections; }

    // A file named in a parameter file, taken relative to `folder` whatever
    // it starts with: a root or drive in the value does not lead out of the
    // folder. An empty value names the folder itself.
    static std::filesystem::path ResolveRelative(const std::filesystem::path& folder, const std::string& value);

private:
    // Line by line, so that a large file never lies in memory whole.
    int ReadLines(std::istream& lines, char separator);
    int ParseLine(std::string line, char separator, Section*& current);

    std::map<std::string, Section> m_Sections;
};
