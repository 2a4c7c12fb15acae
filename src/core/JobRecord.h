#pragma once
// The job handed over by an order-management system: a job file with the
// extension "r2" named as the only command-line argument. It is a Windows INI
// file with the sections "AuftragInfos" (order number, patient, technician,
// customer) and "STL-Files" (up to three scan paths with their types). The
// tray wizard fills its order fields from the record.

#include <filesystem>
#include <string>
#include <vector>

struct JobRecord {
    std::string m_strOrderNumber;
    std::string m_strPatient;
    std::string m_strTechnician;
    std::string m_strCustomerName;
    // Folder of the first scan path, up to and including its last separator;
    // empty when the path has none.
    std::string m_strJobFolder;
    std::vector<std::string> m_ScanPaths;   // at most three
    std::vector<int> m_ScanTypes;           // one per path

    void Clear();
};

// Reads a job file into the record (emptied first). Texts longer than 511
// characters are cut to 511; scan paths are taken whole. The scan list ends
// at the first empty "Pfad_<n>". Section and key names are matched without
// regard to case, as the Windows profile functions do; values in
// Windows-1252 are converted to UTF-8. False when the file cannot be read: the
// record then holds empty texts and no paths.
bool ReadJobFile(const std::filesystem::path& path, JobRecord& job);
