/*
 * Fills a job record from an INI file: the order texts first, then the scan list, and last the
 * folder, which is derived from the first scan path.
 */
#include "core/JobRecord.h"

#include <cstdint>

#include "core/IniFile.h"

namespace {

// A job file is a few hundred bytes; anything beyond this is not one.
constexpr std::uintmax_t MaxJobFileSize = 1u << 20;

}   // namespace

void JobRecord::Clear() { *this = JobRecord{}; }

bool ReadJobFile(const std::filesystem::path& path, JobRecord& job)
{
    job.Clear();
    IniFile values;
    if (!values.Load(path, MaxJobFileSize))
        return false;

    job.m_strOrderNumber = values.GetText("AuftragInfos", "Auftragsnummer");
    job.m_strPatient = values.GetText("AuftragInfos", "Patient");
    job.m_strTechnician = values.GetText("AuftragInfos", "Techniker");
    job.m_strCustomerName = values.GetText("AuftragInfos", "KundenName");

    // Paths are used whole: cutting one would name a different file.
    static const char* const pathKeys[] = {"Pfad_1", "Pfad_2", "Pfad_3"};
    static const char* const typeKeys[] = {"Typ_1", "Typ_2", "Typ_3"};
    // Stops at the first gap: with Pfad_1 and Pfad_3 but no Pfad_2, only the first is taken.
    for (int i = 0; i < 3; ++i) {
        const std::string* p = values.Find("STL-Files", pathKeys[i]);
        if (!p || p->empty())
            break;
        job.m_ScanPaths.push_back(*p);
        // Pushed together with the path to keep both lists the same length. A missing type counts
        // as 1.
        job.m_ScanTypes.push_back(values.GetInt("STL-Files", typeKeys[i], 1));
    }
    if (!job.m_ScanPaths.empty()) {
        const std::string& first = job.m_ScanPaths.front();
        // Accepts either separator: "C:\scans\a.stl" gives "C:\scans\".
        size_t cut = first.find_last_of("\\/");
        job.m_strJobFolder = cut == std::string::npos ? std::string() : first.substr(0, cut + 1);
    }
    // A readable file without any of these keys also counts as success.
    return true;
}
