/*
 * Turns INI text into a map keyed by lower-cased section and key, which the lookup methods then
 * query. Load checks the size, reads the file and hands the bytes to Parse, which refills the map
 * line by line. Find lowers its arguments the same way, and GetText and GetInt build on it, so the
 * names must go through Lower on both sides to match.
 */
#include "core/IniFile.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/NumericLocale.h"

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Changes only A to Z, so the result doesn't depend on the locale and the bytes of multi-byte
// characters stay as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
        // The second test catches a sequence cut off by the end of the string, before the loop
        // below reads its continuation bytes.
        if (extra == 99 || i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// Writes at most three bytes, enough for code points up to 0xFFFF. For example, 0x20AC becomes E2
// 82 AC.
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

// Windows-1252: Latin-1 except for 0x80..0x9F.
std::string Cp1252ToUtf8(const std::string& s)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
    }
    return out;
}

}   // namespace

void IniFile::Parse(const std::string& content)
{
    m_Values.clear();
    std::istringstream in(content);
    std::string line;
    std::string section;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // Without a closing bracket the rest of the line is the name. Keys that come before
            // the first section line are stored under an empty section name.
            section = Lower(Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Lower(Trim(t.substr(0, eq)));
        std::string value = Trim(t.substr(eq + 1));
        // Runs after trimming, so blanks inside the quotes survive. The size test keeps a value
        // that is a single quote character from counting as its own pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Decided for each value separately, so one file may mix both encodings. Section and key
        // names are not converted.
        if (!IsValidUtf8(value))
            value = Cp1252ToUtf8(value);
        // emplace leaves an existing entry alone, which is what makes the first occurrence win.
        m_Values.emplace(std::make_pair(section, key), value);
    }
}

bool IniFile::Load(const std::filesystem::path& path, std::uintmax_t maxSize)
{
    // Cleared before the early returns, so a failed load doesn't leave values from an earlier one.
    m_Values.clear();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxSize)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    Parse(content);
    return true;
}

const std::string* IniFile::Find(const char* section, const char* key) const
{
    auto it = m_Values.find({Lower(section), Lower(key)});
    // The pointer refers into the map and is valid only until the next Parse or Load, or the end
    // of the object.
    return it == m_Values.end() ? nullptr : &it->second;
}

std::string IniFile::GetText(const char* section, const char* key) const
{
    const std::string* v = Find(section, key);
    if (!v)
        return {};
    return v->size() > MaxTextLength ? v->substr(0, MaxTextLength) : *v;
}

int IniFile::GetInt(const char* section, const char* key, int defaultValue) const
{
    const std::string* v = Find(section, key);
    if (!v)
        return defaultValue;
    int n = 0;
    // A key that is present but has no number gives 0, not defaultValue.
    return NumericLocale::ParseInt(*v, n) ? n : 0;
}
