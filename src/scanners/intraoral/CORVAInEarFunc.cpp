// The in-ear scan reader and the preprocessing of a scan into its band mesh.

#include "scanners/intraoral/CORVAInEarFunc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/CORVAInEarTools.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

constexpr float NeighbourRadiusFactor = 5.0f;
constexpr int BandDisplayMode = 12;

// The header as the file holds it.
struct InEarFileHeader {
    double pose[9];
    double translation[3];
    double direction[3];
    int32_t width, height, values;
};

// The fields are copied one by one from their file offsets and end at byte 132. Reading straight
// into the struct would depend on its padding, since the doubles can round its size up to 136. No
// bytes are swapped, so the numbers are taken in the machine's own byte order.
bool ReadHeader(const orvena::document::InputFile& file, InEarFileHeader& header)
{
    unsigned char bytes[CORVAInEarFunc::HeaderBytes];
    if (!file.ReadAt(0, bytes, sizeof bytes))
        return false;
    std::memcpy(header.pose, bytes, 72);
    std::memcpy(header.translation, bytes + 72, 24);
    std::memcpy(header.direction, bytes + 96, 24);
    std::memcpy(&header.width, bytes + 120, 4);
    std::memcpy(&header.height, bytes + 124, 4);
    std::memcpy(&header.values, bytes + 128, 4);
    return true;
}

// The format's limits: at least three values per sample, 16-bit raster
// sizes, finite header numbers and every sample present in the file (the
// sizes multiplied in 64 bits, compared by division so nothing overflows).
bool HeaderFits(const InEarFileHeader& header, uint64_t fileLength)
{
    if (header.values < CORVAInEarFunc::MinValuesPerSample || header.width < 1 ||
        header.width > CORVAInEarFunc::MaxRasterSize || header.height < 1 ||
        header.height > CORVAInEarFunc::MaxRasterSize)
        return false;
    for (double v : header.pose)
        if (!std::isfinite(v))
            return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(header.translation[k]) || !std::isfinite(header.direction[k]))
            return false;
    // 100 x 50 samples of three values take 12 bytes each, so 60000 bytes must follow the header.
    // The minimum number of values tested above also keeps the divisor from being zero.
    const uint64_t sampleBytes = 4 * static_cast<uint64_t>(header.values);
    const uint64_t samples = static_cast<uint64_t>(header.width) * static_cast<uint64_t>(header.height);
    // For a file shorter than the header this wraps round to a huge number; the length test comes
    // first in the return below, so the wrapped value then decides nothing.
    const uint64_t available = fileLength - static_cast<uint64_t>(CORVAInEarFunc::HeaderBytes);
    return fileLength >= static_cast<uint64_t>(CORVAInEarFunc::HeaderBytes) && samples <= available / sampleBytes;
}

// The frame of the scan from the scanner's pose: the scanner writes its
// matrix column by column and its y and z axes point the other way.
void ComputeFrame(const InEarFileHeader& header, CORVAMathCore& math, float* R, float* t, float* view)
{
    float m[9];
    for (int k = 0; k < 9; ++k)
        m[k] = static_cast<float>(header.pose[k]);
    const float T[3] = {static_cast<float>(header.translation[0]), static_cast<float>(header.translation[1]),
                        static_cast<float>(header.translation[2])};
    // R is stored row by row. With M the scanner's matrix and F = diag(1, -1, -1), this is F·M·F:
    // it takes points whose y and z are already flipped, as ReadInEarScanFile stores them, and
    // gives world points flipped the same way.
    const float rotation[9] = {m[0], -m[3], -m[6], -m[1], m[4], m[7], -m[2], m[5], m[8]};
    std::copy(rotation, rotation + 9, R);
    // This is -F·M·T, so a raw scanner point p lands at F·M·(p - T). With M the identity and T =
    // (1, 2, 3), t is (-1, 2, 3); the raw point (1, 2, 3) is stored as (1, -2, -3) and lands at
    // the origin. Changing a sign here without the matching ones in R and in the reader breaks
    // this.
    t[0] = -(m[0] * T[0] + m[3] * T[1] + m[6] * T[2]);
    t[1] = m[1] * T[0] + m[4] * T[1] + m[7] * T[2];
    t[2] = m[2] * T[0] + m[5] * T[1] + m[8] * T[2];
    view[0] = static_cast<float>(header.direction[0]);
    view[1] = -static_cast<float>(header.direction[1]);
    view[2] = -static_cast<float>(header.direction[2]);
    math.Normalize(view[0], view[1], view[2]);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}   // namespace

CORVAInEarFunc::CORVAInEarFunc() = default;
CORVAInEarFunc::~CORVAInEarFunc() = default;

// Points are appended, so the cloud should come in empty; a read that breaks off clears it
// completely. They stay in scanner coordinates, and the pose goes only into the cloud's frame.
int CORVAInEarFunc::ReadInEarScanFile(const std::string& path, CObjPtCloud& cloud)
{
    orvena::document::InputFile file;
    if (!file.Open(path))
        return -1;
    CORVAApp& app = AppOf(*this);
    orvena::platform::WaitCursor wait;
    app.SetStatusText("Loading data...", 0);

    InEarFileHeader header{};
    if (!ReadHeader(file, header) || !HeaderFits(header, file.Length())) {
        app.SetStatusText("Ready", 0);
        return -1;
    }
    float R[9], t[3], view[3];
    ComputeFrame(header, *m_pMathCore, R, t, view);
    if (static_cast<int>(cloud.m_vPoints.capacity()) < ReservedPoints)
        cloud.ReservePoints(ReservedPoints);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d x %d\n", header.width, header.height);

    const size_t sampleBytes = 4 * static_cast<size_t>(header.values);
    std::vector<float> sample(static_cast<size_t>(header.values));
    orvena::document::SequentialReader reader(file, static_cast<uint64_t>(HeaderBytes));
    bool complete = true;
    // The file holds the samples column by column: the outer index runs over the width, the inner
    // one over the height. Each sample is read with all its values, even if it is then dropped, so
    // that the reader stays in step; only the first three values are used.
    for (int32_t i = 0; i < header.width && complete; ++i) {
        for (int32_t j = 0; j < header.height; ++j) {
            // The length was checked; a read can still fail when the file
            // shrinks under us.
            if (!reader.Read(sample.data(), sampleBytes)) {
                complete = false;
                break;
            }
            const float x = sample[0], y = sample[1], z = sample[2];
            // A sample with a non-finite coordinate is as empty as one at z <= 0.
            if (!(z > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                continue;
            CORVAPt point;
            point.x = x;
            point.y = -y;
            point.z = -z;
            // The column goes into the low 16 bits and the row into the high ones: column 3, row 2
            // gives 131075. The sum is formed unsigned because rows from 32768 on would overflow a
            // signed int; their tags come out negative.
            point.tag = static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(j) * 65536u);
            cloud.AddPoint(point);
        }
    }
    file.Close();
    if (!complete) {
        cloud.Clear();
        app.SetStatusText("Ready", 0);
        return -1;
    }
    // Packed like the tags, height high and width low: a scan of width 100 and height 50 gives
    // 3276900. It describes the full raster, including the samples that were dropped as empty.
    cloud.m_nScanGridSize =
        static_cast<int32_t>(static_cast<uint32_t>(header.height) * 65536u + static_cast<uint32_t>(header.width));
    cloud.SetFrameRotation(R);
    cloud.SetFrameTranslation(t);
    cloud.SetViewDirection(view);
    cloud.ComputeBoundingBox();
    app.SetStatusText("Ready", 0);
    // A readable file whose samples are all empty also counts as a failure.
    return cloud.GetNumPoints() > 0 ? 0 : -1;
}

// On success the cloud belongs to the document, or to the caller when keepOutOfDocument is set. On
// failure it is freed here and the document stays unchanged.
CObjPtCloud* CORVAInEarFunc::ImportInEarScanObject(const std::string& path, const std::string& name,
                                                   bool keepOutOfDocument)
{
    if (!keepOutOfDocument && !m_pDoc)
        return nullptr;
    orvena::platform::WaitCursor wait;
    auto cloud = std::make_unique<CObjPtCloud>();
    if (m_pMonitor)
        m_pMonitor->Log("Importing " + name + ": ");
    if (ReadInEarScanFile(path, *cloud) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Error!\n");
        return nullptr;
    }
    CObjPtCloud* raw = cloud.release();
    if (!keepOutOfDocument)
        m_pDoc->AddObject(nullptr, raw, 0);
    raw->SetName(name);
    raw->SetStatus("Imported");
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d points\n", raw->GetNumPoints());
    return raw;
}

CObjPtCloud* CORVAInEarFunc::ImportInEarScans(bool keepOutOfDocument)
{
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = "Import InEar Scan";
    request.filters = {{"InEar-Scans (*.3d)", "*.3d"}, {"All Files (*.*)", "*.*"}};
    request.folder = host.GetDataPath();
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return nullptr;
    host.SetDataPath(chosen.front().parent_path().string());
    // Makes the import order, and with it the returned cloud, independent of the order in the
    // dialog. Names compare character by character, so "scan10.3d" comes before "scan2.3d".
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

    // With the flag set the clouds made here are ours until one is returned.
    std::unique_ptr<CObjPtCloud> owned;
    CObjPtCloud* result = nullptr;
    for (const std::filesystem::path& path : chosen) {
        const std::string name = path.filename().string();
        const auto dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        std::string ext = name.substr(dot + 1);
        // Lowers only the letters A to Z, whatever the locale, so "A.3D" is accepted. The test is
        // needed because the dialog also offers all files.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        if (ext != "3d")
            continue;
        // The last ".3d" file decides the result, null when it failed.
        result = ImportInEarScanObject(path.string(), name.substr(0, dot), keepOutOfDocument);
        // Frees the cloud of the file before, so a single one at most is left to return; a failed
        // last file leaves none.
        if (keepOutOfDocument)
            owned.reset(result);
    }
    return keepOutOfDocument ? owned.release() : result;
}

void CORVAInEarFunc::PreprocessInEar(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::KeepOldDataRequest request{"Preprocess InEar", 0};
    // Asked before the undo step begins, so that cancelling leaves the undo as it was.
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVAApp& app = AppOf(*this);
    m_pDoc->BeginUndoStep("Preprocess InEar");
    app.SetStatusText("Preprocessing...", 0);
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        auto* scan = object && object->GetKind() == kindPtCloud ? dynamic_cast<CObjPtCloud*>(object) : nullptr;
        if (!scan)
            continue;
        auto mesh = std::make_unique<CObjTriMesh>();
        const int result = PreprocessInEarScan(*scan, *mesh);
        app.SetProgress(0);
        // A scan that fails stays in the document, its unfinished mesh is freed with the pointer,
        // and the loop goes on with the next scan.
        if (result != 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Error preprocessing %s", scan->GetName().c_str());
            continue;
        }
        CObjTriMesh* raw = mesh.release();
        m_pDoc->AddObject(scan, raw, request.keepOldData != 0 ? 1 : 0);
        raw->SetStatus("Preprocessed");
        raw->SetDisplayMode(BandDisplayMode);
    }
    app.SetStatusText("Ready", 0);
}

// Turns the points into a band in stages: split into polylines, smooth each one, join the smoothed
// ones as rings, then move the mesh into the world. The clock restarts after each stage. Without a
// usable point distance the first three times keep their reset values and the last one covers the
// whole call.
int CORVAInEarFunc::PreprocessInEarScan(CObjPtCloud& scan, CObjTriMesh& mesh)
{
    m_PreprocessTimes = {};
    auto start = std::chrono::steady_clock::now();
    const float d = scan.GetAveragePointDistance();
    CORVAInEarTools tools;
    static_cast<CORVABase&>(tools) = *this;

    std::vector<std::unique_ptr<CObjPtCloud>> filtered;
    int result = -1;
    if (d > 0.0f) {
        std::vector<CObjPtCloud*> polylines;
        // The neighbour radius follows the scan's density: an average distance of 0.1 mm gives 0.5
        // mm. The polylines come back as raw pointers owned here, and the loop below deletes each
        // after filtering, whether or not that succeeded.
        tools.SplitIntoPolylines(scan, polylines, NeighbourRadiusFactor * d);
        m_PreprocessTimes.split = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (CObjPtCloud* polyline : polylines) {
            auto smooth = std::make_unique<CObjPtCloud>();
            if (tools.FilterPolyline(*polyline, *smooth) == 0)
                filtered.push_back(std::move(smooth));
            delete polyline;
        }
        m_PreprocessTimes.filter = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        // Polylines that could not be filtered are missing here; with fewer than three left no
        // mesh is built and the result stays -1.
        if (filtered.size() >= 3) {
            std::vector<CObjPtCloud*> rings;
            // The rings are only borrowed, so the filtered clouds must not be cleared before the
            // mesh is built.
            for (const auto& ring : filtered)
                rings.push_back(ring.get());
            result = tools.BuildRingMesh(rings, mesh);
        }
        m_PreprocessTimes.mesh = SecondsSince(start);
        start = std::chrono::steady_clock::now();
    }
    filtered.clear();

    // The band is built in scanner coordinates; the scan's frame takes it
    // into the world, and the view direction with it.
    float R[9], t[3], view[3], worldView[3];
    scan.GetFrameRotation(R);
    scan.GetFrameTranslation(t);
    scan.GetViewDirection(view);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(mesh, mesh, R, t);
    for (int row = 0; row < 3; ++row)
        worldView[row] = R[3 * row] * view[0] + R[3 * row + 1] * view[1] + R[3 * row + 2] * view[2];
    mesh.SetViewDirection(worldView);
    m_PreprocessTimes.transform = SecondsSince(start);
    return result;
}
