// Shape files: the ".asc" reader and writer, the ".sb" reader, the import
// of shape files as clouds and the file dialogs.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// The raster word holds M and P in 16 bits each.
constexpr long long MaxGridCount = 65535;

// Shared by both readers. It sets nothing but the coordinates, because a point's ring and meridian
// follow from its index in the cloud, so the order of the calls matters.
void AddShapePoint(CObjPtCloud& cloud, float x, float y, float z)
{
    CORVAPt point;
    point.x = x;
    point.y = y;
    point.z = z;
    cloud.AddPoint(point);
}

// Up to three numbers of a point line; the missing ones stay 0. False when a
// number is not finite.
bool ParsePointLine(const std::string& line, float* xyz)
{
    // A line "1.5 2" gives (1.5, 2, 0), and a blank line still counts as one point at the origin.
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    const char* s = line.c_str();
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(s, &end);
        // strtod leaves end at s when there is no further number, which ends the line early
        // without an error.
        if (end == s)
            break;
        // strtod also accepts words such as "nan" and "inf". The limit lies just below the largest
        // float, about 3.4e38, so the cast below cannot overflow.
        if (!std::isfinite(value) || std::fabs(value) > 3.0e38)
            return false;
        xyz[k] = static_cast<float>(value);
        s = end;
    }
    return true;
}

// Two integers at the start of the header line.
bool ParseHeader(const std::string& line, long long& meridians, long long& rings)
{
    const char* s = line.c_str();
    char* end = nullptr;
    // strtoll reports an overflow through errno and never clears it, so an old ERANGE would make a
    // good header look bad.
    errno = 0;
    meridians = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE)
        return false;
    s = end;
    rings = std::strtoll(s, &end, 10);
    return end != s && errno != ERANGE;
}

// Putting the value together byte by byte makes the result independent of the host's byte order.
// The casts to unsigned come before the shifts so that the top byte is not shifted into a sign
// bit.
int32_t ReadInt32LE(const unsigned char* p)
{
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

// The bits are copied with memcpy because reading an integer through a float pointer would break
// the aliasing rules.
float ReadFloatLE(const unsigned char* p)
{
    const uint32_t v = static_cast<uint32_t>(ReadInt32LE(p));
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

}   // namespace

// Last step of both readers: brings the header's counts into line with the points really in the
// cloud, then stores them as the raster. The meridian count is trusted over the ring count. With
// 7200 points a header of 72 and 90 is corrected to 72 and 100, while a meridian count outside 1
// to 65535 or an empty cloud gives -1.
int CTovak_Tools::FinishShapeRead(CObjPtCloud& cloud, long long meridians, long long rings)
{
    const long long N = cloud.GetNumPoints();
    if (N == 0 || meridians <= 0 || meridians > MaxGridCount) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrupt shape file!!!\n");
        return -1;
    }
    // The header's ring count is checked for range before it is multiplied.
    if (rings < 0 || rings > MaxGridCount || meridians * rings != N) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrected invalid file params!!!\n");
        // The division rounds down: 7210 points on 72 meridians give 100 rings, and the ten
        // surplus points stay in the cloud. The meshing functions then refuse such a cloud,
        // because they need the product to match exactly.
        rings = N / meridians;
    }
    // Only the recomputed count can fail here, for example 200000 points on 3 meridians, which
    // gives 66666 rings.
    if (rings > MaxGridCount) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrupt shape file!!!\n");
        return -1;
    }
    SetShapeRaster(cloud, static_cast<int>(meridians), static_cast<int>(rings));
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d Meridians containing %d point each\n", static_cast<int>(meridians),
                              static_cast<int>(rings));
    cloud.ComputeBoundingBox();
    return 0;
}

// Points go into the cloud while the file is being read, so after a -1 the cloud may hold part of
// the file and should be dropped, as ImportShapes does.
int CTovak_Tools::ReadAscShape(const std::string& path, CObjPtCloud& cloud)
{
    // In binary mode a carriage return stays at the end of the line; the number parsing passes
    // over it as white space.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return -1;
    std::string line;
    if (!std::getline(file, line))
        return -1;
    long long meridians = 0, rings = 0;
    const bool header = ParseHeader(line, meridians, rings);
    bool finite = true;
    // The flag is tested before getline, so reading stops at the first bad line.
    while (finite && std::getline(file, line)) {
        float xyz[3];
        finite = ParsePointLine(line, xyz);
        if (finite)
            AddShapePoint(cloud, xyz[0], xyz[1], xyz[2]);
    }
    if (!header || !finite) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrupt shape file!!!\n");
        return -1;
    }
    return FinishShapeRead(cloud, meridians, rings);
}

// Reads a 20-byte header with the meridian count at byte 8 and the ring count at byte 12, followed
// by 12 bytes per point. Unlike the text reader it checks the whole block before it adds a point,
// so a short file or a non-finite coordinate leaves the cloud as it was.
int CTovak_Tools::ReadSbShape(const std::string& path, CObjPtCloud& cloud)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return -1;
    unsigned char header[20];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrupt shape file!!!\n");
        return -1;
    }
    const long long meridians = ReadInt32LE(header + 8);
    const long long rings = ReadInt32LE(header + 12);
    // A count of zero or less makes the product 0. Nothing is read then, and FinishShapeRead
    // refuses the cloud if it is still empty.
    const long long count = meridians > 0 && rings > 0 ? meridians * rings : 0;
    // The count is bounded by what the file holds before anything is reserved.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The subtraction cannot go below zero, since the 20 header bytes have just been read. A file
    // of 86420 bytes holds (86420 - 20) / 12 = 7200 points, just enough for 72 by 100.
    const long long available = error ? 0 : static_cast<long long>((size - sizeof header) / 12);
    // The last condition keeps the total, with the points already in the cloud, within the int
    // that ReservePoints takes.
    if (count > available || meridians > MaxGridCount || rings > MaxGridCount ||
        count > std::numeric_limits<int>::max() - cloud.GetNumPoints()) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrupt shape file!!!\n");
        return -1;
    }
    std::vector<unsigned char> data(static_cast<size_t>(count) * 12);
    if (count > 0 && !file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        if (m_pMonitor)
            m_pMonitor->Log("Corrupt shape file!!!\n");
        return -1;
    }
    for (long long i = 0; i < count; ++i) {
        const unsigned char* p = data.data() + i * 12;
        const float x = ReadFloatLE(p), y = ReadFloatLE(p + 4), z = ReadFloatLE(p + 8);
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
            if (m_pMonitor)
                m_pMonitor->Log("Corrupt shape file!!!\n");
            return -1;
        }
    }
    cloud.ReservePoints(cloud.GetNumPoints() + static_cast<int>(count));
    for (long long i = 0; i < count; ++i) {
        const unsigned char* p = data.data() + i * 12;
        AddShapePoint(cloud, ReadFloatLE(p), ReadFloatLE(p + 4), ReadFloatLE(p + 8));
    }
    return FinishShapeRead(cloud, meridians, rings);
}

// Writes the layout that ReadAscShape reads: a line with both counts, then one point per line,
// rounded to six decimals. A failed write returns -1 and leaves the partial file on disk.
int CTovak_Tools::WriteAscShape(const std::string& path, const CObjPtCloud& cloud)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return -1;
    bool ok = std::fprintf(file.get(), "%d %d\n", GetMeridianCount(cloud), GetRingCount(cloud)) > 0;
    // Once a write has failed, the test of ok skips the remaining ones.
    for (const CORVAPt& p : cloud.m_vPoints)
        ok = ok && std::fprintf(file.get(), "%.6f %.6f %.6f\n", static_cast<double>(p.x), static_cast<double>(p.y),
                                static_cast<double>(p.z)) > 0;
    // The file is closed by hand because buffered data may reach the disk only in fclose, so a
    // full disk can show up there first. Releasing the pointer before that keeps the deleter from
    // closing the file twice.
    FILE* raw = file.release();
    // fclose stands on the left so that it also runs when ok is already false.
    ok = std::fclose(raw) == 0 && ok;
    return ok ? 0 : -1;
}

// Returns the number of chosen files, 0 for an empty choice and -1 when the dialog reports no
// result. The names come back without their folder.
int CTovak_Tools::SelectShapeFiles(std::vector<std::string>& names, std::string& folder)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::FileDialogRequest request;
    request.title = "Import Shapes";
    request.filters = {{"Shapes (*.asc;*.sb)", "*.asc;*.sb"}};
    request.allowMultiple = true;
    if (app)
        request.folder = std::filesystem::path(app->m_Settings.m_strDataPath);
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths))
        return -1;
    names.clear();
    if (paths.empty())
        return 0;
    // ImportShapes joins the names to this one folder, so the chosen files are taken to lie where
    // the first one does.
    folder = paths.front().parent_path().string();
    for (const std::filesystem::path& p : paths)
        names.push_back(p.filename().string());
    // The import order no longer depends on the dialog. The comparison is by character, so
    // "s10.asc" comes before "s2.asc".
    std::sort(names.begin(), names.end());
    if (app)
        app->m_Settings.m_strDataPath = folder;
    return static_cast<int>(names.size());
}

// A file that cannot be read is passed over and the loop goes on with the next one.
void CTovak_Tools::ImportShapes()
{
    std::vector<std::string> names;
    std::string folder;
    if (SelectShapeFiles(names, folder) <= 0)
        return;
    orvena::platform::WaitCursor wait;
    for (const std::string& name : names) {
        const size_t dot = name.find_last_of('.');
        // Only the last dot counts: "crown.v2.asc" gives the name "crown.v2" and the extension
        // "asc".
        const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
        std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        // The lambda takes unsigned char because tolower is undefined for negative values, which a
        // plain char can have.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != "asc")
            continue;
        const std::string path = (std::filesystem::path(folder) / name).string();
        auto cloud = std::make_unique<CObjPtCloud>();
        if (ReadAscShape(path, *cloud) != 0)
            continue;
        if (!m_pDoc)
            continue;
        // The document takes the cloud over here. The plain pointer is kept to set the name and
        // status afterwards.
        CObjPtCloud* added = cloud.release();
        m_pDoc->AddObject(nullptr, added, 1);
        added->SetName(base);
        added->SetStatus("Imported");
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// The path is cleared first, so a cancelled dialog leaves it empty. The stored data folder serves
// as the starting place but is not changed.
int CTovak_Tools::SelectLogFile(const std::string& title, std::string& path)
{
    path.clear();
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::FileDialogRequest request;
    request.title = title;
    request.filters = {{"LOG Files (*.log)", "*.log"}};
    if (app)
        request.folder = std::filesystem::path(app->m_Settings.m_strDataPath);
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return -1;
    path = paths.front().string();
    return 0;
}
