/*
 * Prepares scanned rasters and clouds for the out-of-core module and loads dumps of its input.
 * ConfidenceFilter writes its verdict into each point's tag, and RemoveMarkedPoints later copies
 * the points whose tag is not negative. The normal functions work on the raster, with a smoothing
 * radius taken from the cloud's average point distance. The cylinder test reads the application's
 * settings, the same ones that ReadDumpFile partly overwrites after a dump has been parsed
 * completely.
 */
#include "scanners/outofcore/CWU_RasterTools.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAFile.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPixelArray.h"
#include "scanners/intraoral/IntraOralSupport.h"

using orvena::scanners::intraoral::AppOf;

namespace {

// The weight of an accepted point whose whole window is occupied is its
// confidence raised by this much, so that it outweighs every border point.
constexpr float InteriorWeightOffset = 100.0f;
// Has to stay negative, since RemoveMarkedPoints drops points by the sign of the tag.
constexpr int32_t RejectedTag = -1;
constexpr int32_t BorderTag = 1;
// Normals are smoothed over 3.5 average point distances.
constexpr float RasterSmoothingFactor = 3.5f;

// The six settings a dump carries.
struct DumpParameters {
    float confFilter = 0.0f;
    float mergeRad = 0.0f;
    int32_t smoothVal = 0;
    int32_t borderFilter = 0;
    int32_t splitLimit = 0;
    int32_t skipVal = 0;
};

DumpParameters ParametersOf(const CORVASettings::WUSettings& s)
{
    // The order must match the declaration of DumpParameters: swapping two of the integers would
    // still compile and mix up the settings.
    return {s.m_fConfFilter, s.m_fMergeRad, s.m_nSmoothVal, s.m_nBorderFilter, s.m_nSplitLimit, s.m_nSkipVal};
}

void LogParameters(CORVAMonitor* monitor, const char* which, const DumpParameters& p)
{
    if (!monitor)
        return;
    monitor->LogFormat(
        "%s parameters: Conf. filter = %f, merge Radius = %f, smoothing = %d, border filter = %d, "
        "split limit = %d, skip value = %d\n",
        which, static_cast<double>(p.confFilter), static_cast<double>(p.mergeRad), p.smoothVal, p.borderFilter,
        p.splitLimit, p.skipVal);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The parameters and the cloud of a dump held in memory; false when a field
// lies beyond the end, the cloud's count does not fit the bytes, or a
// parameter is no finite number.
bool ParseDump(std::vector<uint8_t> bytes, DumpParameters& p, CObjPtCloud& cloud)
{
    if (bytes.size() < static_cast<size_t>(CWU_RasterTools::DumpCloudOffset))
        return false;
    CORVAFile file = CORVAFile::FromMemory(std::move(bytes));
    // The order of the reads is the layout of the file. On failure p may be partly filled, so the
    // caller must discard it.
    if (!(file.ReadFloat(p.confFilter) && file.ReadFloat(p.mergeRad) && file.ReadInt32(p.smoothVal) &&
          file.ReadInt32(p.borderFilter) && file.ReadInt32(p.splitLimit) && file.ReadInt32(p.skipVal)))
        return false;
    if (!std::isfinite(p.confFilter) || !std::isfinite(p.mergeRad))
        return false;
    // The cloud is read from its fixed offset, wherever the six parameters end.
    return file.Seek(CWU_RasterTools::DumpCloudOffset, CORVAFile::begin) && cloud.Load(file);
}

}   // namespace

CWU_RasterTools::CWU_RasterTools() {}

CWU_RasterTools::~CWU_RasterTools() {}

// Takes the confidence from nx, so it must run while nx still holds it and not yet a normal.
// Rejected points stay in the raster and are just tagged. The return value is always 0; the number
// of accepted points goes to the monitor.
int CWU_RasterTools::ConfidenceFilter(CORVAPixelArray& pixels, int w, int b)
{
    const int half = w < 0 ? 0 : w;
    // Cells in a full window, in 64 bits because the square soon outgrows 32: w = 2 gives 25, but
    // w = 50000 gives about 1e10. A negative w counts as 0, a window of one cell.
    const int64_t full = (2 * int64_t(half) + 1) * (2 * int64_t(half) + 1);
    const float threshold = static_cast<float>(b);
    int accepted = 0;
    std::vector<CORVAPt*> window;
    for (int r = 0; r < pixels.GetHeight(); ++r)
        for (int c = 0; c < pixels.GetWidth(); ++c) {
            CORVAPt* p = pixels.GetCell(c, r);
            if (!p)
                continue;
            const float confidence = p->nx;
            // Written so that a NaN confidence is rejected as well.
            if (confidence == 0.0f || !(threshold <= confidence)) {
                p->tag = RejectedTag;
                continue;
            }
            ++accepted;
            window.clear();
            pixels.GetPointsInWindow(window, c, r, half);
            // One missing point is enough for the border tag: with w = 1 a window must hold 9
            // points, and 8 give tag 1. The cast drops the fraction, so a confidence of 0.8 in a
            // full window becomes 100.
            p->tag = static_cast<int64_t>(window.size()) < full
                         ? BorderTag
                         : static_cast<int32_t>(confidence + InteriorWeightOffset);
        }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud contains %d points after confidence filter\n", accepted);
    return 0;
}

// Returns the number reported by ComputeNormalsOfValidPoints; with none set, the smoothing is
// skipped.
int CWU_RasterTools::ComputeAndSmoothNormals(CORVAPixelArray& pixels, float radius)
{
    const int set = pixels.ComputeNormalsOfValidPoints();
    if (set > 0)
        pixels.SmoothNormals(radius);
    return set;
}

int CWU_RasterTools::SmoothRasterNormals(CORVAPixelArray& pixels, CObjPtCloud& cloud)
{
    // A negative average distance means it has not been computed yet. A distance of 0.02 then
    // leads to a smoothing radius of 0.07.
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    return ComputeAndSmoothNormals(pixels, RasterSmoothingFactor * cloud.m_fAvgPointDistance) > 0 ? 0 : -1;
}

bool CWU_RasterTools::IsInScanCylinder(const CORVAPt& point) const
{
    return IsInScanCylinder(AppOf(*this).m_Settings.m_WU, point);
}

// The cylinder stands on the z axis, and its limits belong to the inside: with radius 10 the point
// (6, 8) gives 100 <= 100 and passes. A negative radius switches that test off, while 0 still
// applies it. The height flags count only when they are exactly 1, the value
// CWU_OptionsDlg::CopyTo writes. The negated comparisons reject NaN coordinates under an active
// limit.
bool CWU_RasterTools::IsInScanCylinder(const CORVASettings::WUSettings& s, const CORVAPt& point)
{
    if (s.m_fCylRad >= 0.0f && !(point.x * point.x + point.y * point.y <= s.m_fCylRad * s.m_fCylRad))
        return false;
    if (s.m_nDoCylBottom == 1 && !(point.z >= s.m_fCylBottom))
        return false;
    if (s.m_nDoCylTop == 1 && !(point.z <= s.m_fCylTop))
        return false;
    return true;
}

// Points are appended, so anything already in output stays there. A tag of 0 is kept as well.
int CWU_RasterTools::RemoveMarkedPoints(CObjPtCloud& source, CObjPtCloud& output)
{
    output.ReservePoints(source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints)
        if (p.tag >= 0)
            output.AddPoint(p);
    output.m_nScanGridSize = source.m_nScanGridSize;
    // The average distance is that of the source, including the points left out above. It is
    // computed there on demand, so source can change too.
    if (source.m_fAvgPointDistance < 0.0f)
        source.ComputeAveragePointDistance();
    output.m_fAvgPointDistance = source.m_fAvgPointDistance;
    output.ComputeBoundingBox();
    return 0;
}

void CWU_RasterTools::ReadDump()
{
    orvena::platform::FileDialogRequest request;
    request.title = "Read Dump";
    request.filters = {{"Dump Files (*.spd)", "*.spd"}, {"All Files (*.*)", "*.*"}};
    request.folder = orvena::document::GetFileHost().GetDataPath();
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return;
    ReadDumpFile(chosen.front());
}

// Settings and document are touched only after the whole dump has been parsed, so a file that
// fails leaves both as they were. A file that cannot be opened is reported by the return value
// alone, a malformed one also by a message.
int CWU_RasterTools::ReadDumpFile(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return DumpNotOpened;
    DumpParameters read;
    auto cloud = std::make_unique<CObjPtCloud>();
    if (!ParseDump(std::move(bytes), read, *cloud)) {
        orvena::platform::Ui().Message(DumpShortMessage, orvena::platform::MsgButtons::Ok,
                                       orvena::platform::MsgIcon::Exclamation);
        return DumpShort;
    }

    CORVASettings::WUSettings& wu = AppOf(*this).m_Settings.m_WU;
    // Must come before the assignments, which overwrite the old values in place.
    LogParameters(m_pMonitor, "Old", ParametersOf(wu));
    wu.m_fConfFilter = read.confFilter;
    wu.m_fMergeRad = read.mergeRad;
    wu.m_nSmoothVal = read.smoothVal;
    wu.m_nBorderFilter = read.borderFilter;
    wu.m_nSplitLimit = read.splitLimit;
    wu.m_nSkipVal = read.skipVal;
    LogParameters(m_pMonitor, "New", ParametersOf(wu));

    cloud->ComputeBoundingBox();
    // Without a document the new settings still take effect, and the cloud is destroyed on return.
    if (m_pDoc) {
        // release() ends the unique_ptr's ownership before the object is handed over, so it is not
        // deleted here; the plain pointer remains for naming it.
        CObjPtCloud* added = cloud.release();
        m_pDoc->AddObject(nullptr, added, 0);
        added->SetName("Dump");
        added->SetStatus("Imported");
        m_pDoc->UpdateAllViews(0);
    }
    return DumpRead;
}
