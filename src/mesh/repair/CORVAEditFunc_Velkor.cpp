// The Velkor scanner's calibration values read from a registry export.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/VelkorCalibration.h"

namespace {

// The character passes as unsigned char because std::tolower is undefined for negative values,
// which a signed char holds beyond ASCII.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of `name` parsed into `count` floats; false when it is missing
// or not all of its numbers could be read.
bool ReadRegistryFloats(CORVAEditFunc& func, std::istream& file, const char* name, float* out, int count)
{
    std::string value;
    return func.FindRegistryValue(file, name, value) == 0 && CORVAEditFunc::ParseRegistryFloats(value, out, count);
}

}   // namespace

// Searches from the top each time, so the order of entries in the file does not matter and the
// first match wins. Returns 0 when found, otherwise -1 with an empty value.
int CORVAEditFunc::FindRegistryValue(std::istream& file, const std::string& name, std::string& value)
{
    value.clear();
    // A search that ran to the end leaves the stream failed, and seekg would not move it until the
    // state is cleared.
    file.clear();
    file.seekg(0);
    const std::string sought = Lower(name);
    std::string line;
    while (std::getline(file, line)) {
        // Lines ending in CR LF may keep the CR, which would otherwise count as the last character
        // of the right side.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // In "Name"="1;2;3" the sides lose their quotes and give Name and 1;2;3. Which characters
        // are dropped is not checked.
        const std::string left = line.substr(0, equals), right = line.substr(equals + 1);
        // Each side keeps what lies between its first and last character.
        if (left.size() < 2 || right.size() < 2)
            continue;
        if (Lower(left.substr(1, left.size() - 2)) != sought)
            continue;
        value = Lower(right.substr(1, right.size() - 2));
        return 0;
    }
    file.clear();
    return -1;
}

bool CORVAEditFunc::ParseRegistryFloats(const std::string& value, float* out, int count)
{
    // Numbers are collected here first, so a failure halfway leaves the output untouched.
    std::vector<float> numbers;
    size_t from = 0;
    for (int i = 0; i < count; ++i) {
        // Detects a list that is too short: for 1;2 and a count of 3, from is 4 after the second
        // number, past the length of 3. Numbers beyond count are ignored.
        if (from > value.size())
            return false;
        const size_t end = std::min(value.find(';', from), value.size());
        float number = 0.0f;
        if (!NumericLocale::ParseFloatIn(NumericLocale::Get(), value.substr(from, end - from), number))
            return false;
        numbers.push_back(number);
        from = end + 1;
    }
    std::copy(numbers.begin(), numbers.end(), out);
    return true;
}

void CORVAEditFunc::OnLoadVelkorRegistryData()
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::FileDialogRequest request;
    request.title = "Registrydaten laden";
    request.filters = {{"Velkor Registrydaten (*.txt)", "*.txt"}, {"Alle Dateien (*.*)", "*.*"}};
    request.defaultExtension = "txt";
    if (app)
        request.folder = std::filesystem::path(app->m_Settings.m_strDataPath);
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    const std::filesystem::path& path = paths.front();
    std::ifstream file(path);
    if (!file) {
        orvena::platform::Ui().Message("Fehler beim Laden der Registrydaten");
        return;
    }
    // The values go straight into the shared record. An entry that cannot be read keeps its
    // earlier numbers, and the flags at the end tell whether a group is complete.
    VelkorCalibrationData& record = GetVelkorCalibration();
    bool xyz = true;
    // The read stands before && so that it still runs when an earlier entry has failed.
    xyz = ReadRegistryFloats(*this, file, "VelkorCalib_XYZ_XTrans", record.XTrans, 3) && xyz;
    xyz = ReadRegistryFloats(*this, file, "VelkorCalib_XYZ_YTrans", record.YTrans, 3) && xyz;
    xyz = ReadRegistryFloats(*this, file, "VelkorCalib_XYZ_CamTrans", record.CamTrans, 3) && xyz;
    xyz = ReadRegistryFloats(*this, file, "VelkorCalib_XYZ_Matrix", record.Matrix, 9) && xyz;
    xyz = ReadRegistryFloats(*this, file, "VelkorCalib_XYZ_Origin", record.Origin, 3) && xyz;
    bool rotation = ReadRegistryFloats(*this, file, "VelkorCalib_Rot_Matrix", record.RotMatrix, 9);
    rotation = ReadRegistryFloats(*this, file, "VelkorCalib_Rot_Origin", record.RotOrigin, 3) && rotation;
    record.xyValid = xyz ? 1 : 0;
    record.rotValid = rotation ? 1 : 0;
    // The folder is remembered after a readable file, even if some entries were missing, so the
    // next dialog opens there.
    if (app)
        app->m_Settings.m_strDataPath = path.parent_path().string();
}
