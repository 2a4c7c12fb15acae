// The poses of pixel-array files and the commands that read and write them.
// A pixel-array file holds a size line "rows columns", the rows' heights and
// optionally a pose line of twelve numbers: the rotation column by column,
// then the translation; a point p of the scan as read goes to R·p + t. The
// scan reader of the document (CORVAImportData::ReadScanWithPose) reads the
// same layout and also takes a six-number pose header before the size line,
// which these functions refuse: a pose line written into such a file would
// be read by nothing.
//
// A scan finds its file by its name in the import folder. Names come from
// the user (rename, workspace files), so a name that would reach outside the
// folder names no file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVAFixPtMatching.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

// Rows and columns share one int32 in the tags: 16 bits each.
constexpr int MaxRasterSide = 65535;
constexpr int PoseNumbers = 12;
// The filter values of "Filter", which made the meshes that 33419 registers.
constexpr int32_t FilterMask = 3;
constexpr int32_t FilterSkip = 2;
constexpr float FilterFactor = 6.0f;
constexpr int32_t FilterMinTriangles = 1000;

void IdentityPose(float* pose)
{
    std::fill(pose, pose + PoseNumbers, 0.0f);
    pose[0] = pose[4] = pose[8] = 1.0f;
}

// The whole file as bytes; false for a missing file or anything that is not
// a regular file.
bool LoadText(const std::filesystem::path& path, std::string& text)
{
    orvena::document::InputFile file;
    if (!file.Open(path))
        return false;
    text.resize(static_cast<size_t>(file.Length()));
    return text.empty() || file.ReadAt(0, text.data(), text.size());
}

// The line that starts at `pos` without its line end ('\r' before '\n'
// dropped, as a text-mode read drops it); `pos` moves past the line. False
// when no byte is left.
bool NextLine(const std::string& text, size_t& pos, std::string_view& line)
{
    if (pos >= text.size())
        return false;
    size_t end = text.find('\n', pos);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos)
        end = text.size();
    if (end > pos && text[end - 1] == '\r')
        --end;
    line = std::string_view(text).substr(pos, end - pos);
    pos = next;
    return true;
}

// The size line "rows columns". A line of six numbers is the scan reader's
// pose header, not a size line, even when its first two are integers.
bool ParseSizeLine(std::string_view line, int& rows, int& columns)
{
    float header[6];
    if (orvena::document::ScanF(line, "%f %f %f %f %f %f", &header[0], &header[1], &header[2], &header[3], &header[4],
                                &header[5]) == 6)
        return false;
    if (orvena::document::ScanF(line, "%d  %d", &rows, &columns) != 2)
        return false;
    return rows >= 0 && rows <= MaxRasterSide && columns >= 0 && columns <= MaxRasterSide;
}

// A pixel-array file read whole, up to its size line.
struct SizedFile {
    std::string bytes;
    std::string_view sizeLine;   // into bytes
    size_t pos = 0;              // just behind the size line
    int rows = 0;
    int columns = 0;
};

// False for a file that cannot be read or does not start with a size line.
bool LoadSizedFile(const std::filesystem::path& path, SizedFile& file)
{
    return LoadText(path, file.bytes) && NextLine(file.bytes, file.pos, file.sizeLine) &&
           ParseSizeLine(file.sizeLine, file.rows, file.columns);
}

std::string FormatPoseLine(const float* pose)
{
    // The file format's own numbers: always a decimal point, whatever the
    // program's display locale (the process's C locale stays "C").
    char buffer[PoseNumbers * 48];
    std::snprintf(buffer, sizeof buffer, "%f %f %f %f %f %f %f %f %f %f %f %f", pose[0], pose[1], pose[2], pose[3],
                  pose[4], pose[5], pose[6], pose[7], pose[8], pose[9], pose[10], pose[11]);
    return buffer;
}

void LogTransform(CORVAMonitor* monitor, const CORVAScanTransform& transform)
{
    if (!monitor)
        return;
    const float* R = transform.R;
    const float* t = transform.t;
    monitor->LogFormat("R =\n\t%.3f\t%.3f\t%.3f\n\t%.3f\t%.3f\t%.3f\n\t%.3f\t%.3f\t%.3f\n", R[0], R[1], R[2], R[3],
                       R[4], R[5], R[6], R[7], R[8]);
    monitor->LogFormat("T =\n\t%.3f\t%.3f\t%.3f\n", t[0], t[1], t[2]);
}

}   // namespace

bool CORVAJawAlignTools::PixelArrayFileOf(const std::string& folder, const std::string& name,
                                          std::filesystem::path& path)
{
    // Separators of either platform and ".." could reach outside the folder;
    // an empty name has no file of its own.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    path = std::filesystem::path(folder) / (name + ".dat");
    return true;
}

bool CORVAJawAlignTools::PixelArrayFileOf(const CORVAObject& object, std::filesystem::path& path) const
{
    return PixelArrayFileOf(orvena::document::GetFileHost().GetDataPath(), object.GetName(), path);
}

int CORVAJawAlignTools::ReadPoseFromPixelArrayFile(const std::filesystem::path& path, float* pose)
{
    SizedFile file;
    if (!LoadSizedFile(path, file))
        return -1;
    const char* p = file.bytes.data() + file.pos;
    const char* end = file.bytes.data() + file.bytes.size();
    const int64_t cells = static_cast<int64_t>(file.rows) * file.columns;
    for (int64_t i = 0; i < cells; ++i) {
        float value = 0.0f;
        // The scan reader refuses a height that is not finite; so does this.
        if (!orvena::document::ScanFloat(p, end, value) || !std::isfinite(value))
            return -1;
    }
    float read[PoseNumbers];
    int k = 0;
    while (k < PoseNumbers && orvena::document::ScanFloat(p, end, read[k]) && std::isfinite(read[k]))
        ++k;
    if (k == PoseNumbers)
        std::copy(read, read + PoseNumbers, pose);
    else
        IdentityPose(pose);
    return 0;
}

int CORVAJawAlignTools::ReadPoseOfObject(const CORVAObject& object, float* pose)
{
    std::filesystem::path path;
    if (!PixelArrayFileOf(object, path))
        return -1;
    return ReadPoseFromPixelArrayFile(path, pose);
}

int CORVAJawAlignTools::ReadPoseOfObjectTransposed(const CORVAObject& object, float* rotation, float* translation)
{
    float pose[PoseNumbers];
    if (ReadPoseOfObject(object, pose) != 0)
        return -1;
    CORVAScanTransform::FromMatcher(pose).ToFrame(rotation, translation);
    return 0;
}

int CORVAJawAlignTools::WritePoseToPixelArrayFile(const std::string& path, const float* pose)
{
    for (int i = 0; i < PoseNumbers; ++i)
        if (!std::isfinite(pose[i]))
            return -1;   // "nan" in the file would read back as no pose
    SizedFile file;
    if (!LoadSizedFile(path, file))
        return -1;
    std::string out;
    out.reserve(file.bytes.size() + PoseNumbers * 16);
    out.append(file.sizeLine).push_back('\n');
    std::string_view line;
    for (int i = 0; i < file.rows; ++i) {
        if (!NextLine(file.bytes, file.pos, line))
            return -1;
        out.append(line).push_back('\n');
    }
    // Whatever followed the rows (the old pose line) is replaced.
    out.append(FormatPoseLine(pose)).push_back('\n');

    // The new file goes beside the old one and replaces it only when it is
    // complete: a full disk or a failed write leaves the scan as it was.
    orvena::document::AtomicFileWriter writer;
    if (!writer.Open(path))
        return -1;
    writer.Append(out);
    if (!writer.Commit()) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("%s: %s\n", path.c_str(), writer.Error().c_str());
        return -1;
    }
    return 0;
}

int CORVAJawAlignTools::SelectPixelArrayFiles(std::vector<std::string>& names, std::string& folder)
{
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = "Import Objects";
    request.folder = host.GetDataPath();
    request.filters = {{"Pixel Arrays (*.dat)", "*.dat"}, {"All Files (*.*)", "*.*"}};
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return -1;
    folder = chosen.front().parent_path().string();
    host.SetDataPath(folder);
    names.clear();
    for (const std::filesystem::path& path : chosen)
        names.push_back(path.filename().string());
    std::sort(names.begin(), names.end());
    return static_cast<int>(names.size());
}

void CORVAJawAlignTools::ApplyPose(CObjTriMesh& source, CObjTriMesh& result, const float* pose)
{
    const CORVAScanTransform transform = CORVAScanTransform::FromMatcher(pose);
    LogTransform(m_pMonitor, transform);
    const int32_t raster = source.m_nScanGridSize;
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(source, result, transform.R, transform.t);
    result.m_nScanGridSize = raster;
}

int CORVAJawAlignTools::AlignByPoseFile(CObjTriMesh& mesh, CObjTriMesh& result)
{
    float pose[PoseNumbers];
    if (ReadPoseOfObject(mesh, pose) != 0)
        return -1;
    ApplyPose(mesh, result, pose);
    return 0;
}

int CORVAJawAlignTools::ImportPixelArrayMesh(const std::string& path, CObjTriMesh& mesh, float* pose)
{
    CORVAImportData importer;
    CObjPtCloud cloud;
    float filePose[PoseNumbers];
    if (importer.ReadScanWithPose(path, cloud, pose ? filePose : nullptr) != 0)
        return -1;
    CORVAMeshPoints mesher;
    const int meshed = mesher.MeshGridCloud(cloud, mesh, true, -1.0f, false);
    AppOf(*this).SetProgress(0);
    if (meshed != 0)
        return -1;
    mesh.ComputeBoundingBox();
    mesh.m_nScanGridSize = cloud.m_nScanGridSize;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Meshing: %d points, %d triangles\n", mesh.GetNumPoints(), mesh.GetNumTriangles());
    if (pose)
        std::copy(filePose, filePose + PoseNumbers, pose);
    return 0;
}

void CORVAJawAlignTools::ImportPixelArrayMeshes()
{
    std::vector<std::string> names;
    std::string folder;
    if (SelectPixelArrayFiles(names, folder) <= 0 || !m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    for (const std::string& name : names) {
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || orvena::document::ToLower(name.substr(dot + 1)) != "dat")
            continue;
        auto mesh = std::make_unique<CObjTriMesh>();
        if (ImportPixelArrayMesh((std::filesystem::path(folder) / name).string(), *mesh, nullptr) != 0)
            continue;
        CObjTriMesh* raw = mesh.release();
        m_pDoc->AddObject(nullptr, raw, 0);
        raw->SetName(name.substr(0, dot));
        raw->SetStatus("Imported");
    }
}

void CORVAJawAlignTools::AlignScans(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::KeepOldDataRequest request{"Align Scans", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    m_pDoc->BeginUndoStep("Align Scans");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        auto* source = dynamic_cast<CObjTriMesh*>(object);
        if (!source)
            continue;
        auto mesh = std::make_unique<CObjTriMesh>();
        if (AlignByPoseFile(*source, *mesh) != 0) {
            orvena::platform::Ui().Message("Error aligning " + source->GetName());
            continue;
        }
        CObjTriMesh* raw = mesh.release();
        m_pDoc->AddObject(source, raw, request.keepOldData);
        raw->SetStatus("Aligned");
    }
}

void CORVAJawAlignTools::RegisterScansToPoseFiles(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        auto* moved = dynamic_cast<CObjTriMesh*>(object);
        if (!moved)
            continue;
        const std::string name = moved->GetName();
        std::filesystem::path path;
        if (!PixelArrayFileOf(*moved, path)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("No pixel-array file for the name %s\n", name.c_str());
            orvena::platform::Ui().Message("No pixel-array file for the name " + name);
            continue;
        }
        CORVAImportData importer;
        CObjPtCloud scan;
        if (importer.ReadScanWithPose(path.string(), scan, nullptr) != 0)
            continue;   // not a scan of a file: nothing to register

        CObjTriMesh filtered;
        float pose[PoseNumbers];
        bool done = PreprocessAndMesh(scan, filtered, FilterMask, FilterSkip, FilterFactor, FilterMinTriangles) == 0;
        if (done) {
            // Same file, same filter: vertex i of one mesh is vertex i of the other.
            CObjPtCloud fromFile, fromDocument;
            CORVAEditFunc editFunc;
            editFunc.CopyMeshPointsToCloud(filtered, fromFile);
            editFunc.CopyMeshPointsToCloud(*moved, fromDocument);
            CORVAFixPtMatching matching;
            done = matching.PreRegister(fromFile, fromDocument, true, pose, 0, true) == 0;
        }
        if (done)
            done = WritePoseToPixelArrayFile(path.string(), pose) == 0;
        if (!done)
            orvena::platform::Ui().Message("Error processing mesh " + name);
    }
}
