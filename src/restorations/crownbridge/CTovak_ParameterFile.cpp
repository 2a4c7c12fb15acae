#include "restorations/crownbridge/CTovak_ParameterFile.h"

#include <fstream>
#include <locale>
#include <sstream>

#include "platform/Services.h"

CTovak_ParameterFile::CTovak_ParameterFile() = default;

CTovak_ParameterFile::~CTovak_ParameterFile() = default;

int CTovak_ParameterFile::Read(const std::filesystem::path& path, char separator)
{
    m_Sections.clear();
    std::error_code error;
    // A folder opens as a stream on some systems and reads as empty: refuse it.
    if (std::filesystem::is_directory(path, error))
        return -1;
    std::ifstream file(path);
    if (!file)
        return -1;
    return ReadLines(file, separator);
}

int CTovak_ParameterFile::ReadText(const std::string& text, char separator)
{
    m_Sections.clear();
    std::istringstream lines(text);
    return ReadLines(lines, separator);
}

int CTovak_ParameterFile::ReadLines(std::istream& lines, char separator)
{
    Section* current = nullptr;
    std::string line;
    while (std::getline(lines, line)) {
        if (ParseLine(std::move(line), separator, current) != 0) {
            m_Sections.clear();
            return -1;
        }
    }
    if (lines.bad()) {
        m_Sections.clear();
        return -1;
    }
    return 0;
}

int CTovak_ParameterFile::ParseLine(std::string line, char separator, Section*& current)
{
    // Files written on other systems end their lines with CR LF; text mode
    // there drops the CR, so it is no part of a value here either.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t comment = line.find(';');
    if (comment != std::string::npos)
        line.erase(comment);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    line.erase(0, first);

    if (line.front() == '[') {
        if (line.size() < 2)
            return -1;
        const size_t close = line.find(']', 1);
        if (close == std::string::npos || close == 1)
            return -1;
        current = &m_Sections[line.substr(1, close - 1)];
        return 0;
    }
    if (line.size() < 2 || !current)
        return -1;
    const size_t split = line.find(separator, 1);
    if (split == std::string::npos || split + 1 >= line.size())
        return -1;
    current->emplace(line.substr(0, split), line.substr(split + 1));
    return 0;
}

std::string CTovak_ParameterFile::GetValue(const std::string& section, const std::string& key) const
{
    const auto s = m_Sections.find(section);
    if (s == m_Sections.end())
        return {};
    const auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

namespace {

// The number at the start of the text in the classic locale; 0 when it
// does not begin with one.
template <typename T>
T ReadNumber(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value{};
    stream >> value;
    return value;
}

}   // namespace

int CTovak_ParameterFile::GetFloat(const std::string& section, const std::string& key, float& out) const
{
    const std::string value = GetValue(section, key);
    if (value.empty()) {
        orvena::platform::Ui().Message(NotFoundPrefix + key + NotFoundSuffix);
        return -1;
    }
    out = ReadNumber<float>(value);
    return 0;
}

int CTovak_ParameterFile::GetInt(const std::string& section, const std::string& key, int& out) const
{
    const std::string value = GetValue(section, key);
    if (value.empty()) {
        orvena::platform::Ui().Message(NotFoundPrefix + key + NotFoundSuffix);
        return -1;
    }
    out = ReadNumber<int>(value);
    return 0;
}

std::filesystem::path CTovak_ParameterFile::ResolveRelative(const std::filesystem::path& folder,
                                                            const std::string& value)
{
    return folder / std::filesystem::path(value).relative_path();
}
