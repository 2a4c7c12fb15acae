/*
 * Reads raster scans, binary or text, into point clouds and runs the user's import of such files.
 * ImportScanFiles sorts the chosen files by extension and gives each to ImportScanFile, which runs
 * a reader on a fresh cloud and adds it to the document on success. Both readers walk the raster
 * column by column, turn cells into points with CellPoint and pass the collected vector to Deliver
 * after the last cell, so a failure halfway leaves the target alone. The same readers also serve
 * the document's own import through a callback.
 */
#include "scanners/range/CQRXFileIO.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

// Header and cells are copied byte for byte into doubles, integers and floats without swapping, so
// another byte order must not compile.
static_assert(std::endian::native == std::endian::little, "the scan files are little-endian");

namespace {

constexpr int ReservedPoints = 100000;
constexpr int MaxRasterSize = 65535;
// Nine doubles at offset 0, three doubles at 72 and three 32-bit counts at 120 end at 132. Bytes
// 96 to 119 are not used.
constexpr std::uint64_t HeaderBytes = 132;
// Cells read per chunk: large reads keep a big file at disk speed.
constexpr std::uint64_t ChunkBytes = 1u << 20;

// The result is a reference, so either the owner's application or a current one must exist.
CORVAApp& AppOf(const CORVABase& owner) { return owner.m_pApp ? *owner.m_pApp : *CORVAApp::GetCurrent(); }

bool RasterSizeFits(std::int64_t width, std::int64_t height)
{
    return width >= 1 && width <= MaxRasterSize && height >= 1 && height <= MaxRasterSize;
}

// The point of raster cell (c, r) from its raw x, y, z, or none for an empty
// cell; a cell that is not a finite measurement counts as empty.
bool CellPoint(float x, float y, float z, int c, int r, CORVAPt& point)
{
    // The negated test rejects a NaN z as well; an infinite z would pass it and is caught by
    // isfinite.
    if (!(z > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    point = CORVAPt();
    point.x = x;
    // Changing the sign of both y and z is a half turn about the x axis, so the scan is not
    // mirrored.
    point.y = -y;
    point.z = -z;
    point.nx = 1.0f;
    // Column 3, row 2 gives 3 + 131072 = 131075.
    point.tag = c + 65536 * r;
    return true;
}

// The points go into the target only when the whole file was read.
void Deliver(CObjPtCloud& cloud, std::vector<CORVAPt>& points, int width, int height)
{
    // Swapping spares a copy of all points in the usual case of a fresh cloud; a filled one keeps
    // its points and gets the new ones behind them.
    if (cloud.m_vPoints.empty())
        cloud.m_vPoints.swap(points);
    else
        cloud.m_vPoints.insert(cloud.m_vPoints.end(), points.begin(), points.end());
    // A raster of 640 x 480 gives 640 + 31457280 = 31457920.
    cloud.m_nScanGridSize = width + 65536 * height;
    cloud.ComputeBoundingBox();
}

// Lets every early return in the binary reader close the file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}   // namespace

CQRXFileIO::~CQRXFileIO() = default;

int CQRXFileIO::ReadBinaryGrid(const std::string& path, CObjPtCloud& cloud, float* rotation, float* translation)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return -1;
    orvena::platform::WaitCursor wait;
    AppOf(*this).SetStatusText("Loading data...", 0);

    // The header's counts are checked against the file's length before any
    // cell is read: a hostile header must not make us allocate or loop.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // This test also keeps the later subtraction of HeaderBytes from wrapping around.
    if (error || size < HeaderBytes)
        return -1;
    unsigned char header[HeaderBytes];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return -1;
    double M[9], t[3];
    std::int32_t counts[3];
    // Copied rather than read through a cast pointer, because a byte buffer need not be aligned
    // for doubles.
    std::memcpy(M, header, sizeof M);
    std::memcpy(t, header + 72, sizeof t);
    std::memcpy(counts, header + 120, sizeof counts);
    const std::int32_t width = counts[0], height = counts[1], k = counts[2];
    // k is the number of floats per cell. The first three are x, y and z; further ones are stepped
    // over.
    if (k < 3 || !RasterSizeFits(width, height))
        return -1;
    const std::uint64_t cellBytes = 4u * static_cast<std::uint64_t>(k);
    // Both sides are at most 65535, so the product stays below 2^32. With k = 4 and 640 x 480
    // there are 307200 cells of 16 bytes, and the file needs 4915200 bytes after the header.
    const std::uint64_t cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // (size - header) / cellBytes >= cells, without forming 4·k·W·H.
    if ((static_cast<std::uint64_t>(size) - HeaderBytes) / cellBytes < cells)
        return -1;
    // The pose is checked only when asked for, so a file with a non-finite pose can still be read
    // for its points.
    const bool wantPose = rotation && translation;
    if (wantPose && !(std::all_of(M, M + 9, [](double v) { return std::isfinite(v); }) &&
                      std::all_of(t, t + 3, [](double v) { return std::isfinite(v); })))
        return -1;

    std::vector<CORVAPt> points;
    points.reserve(ReservedPoints);
    // With k = 4 a chunk holds 65536 cells. The lower limit of 1 keeps the loop moving when a
    // single cell is larger than a chunk.
    const std::uint64_t cellsPerChunk = std::max<std::uint64_t>(1u, ChunkBytes / cellBytes);
    std::vector<float> buffer(static_cast<size_t>(std::min(cellsPerChunk, cells) * static_cast<std::uint64_t>(k)));
    std::uint64_t cell = 0;
    int c = 0, r = 0;
    while (cell < cells) {
        const std::uint64_t n = std::min(cellsPerChunk, cells - cell);
        // fread counts whole cells here, so a cell cut off in the middle also ends the read with
        // -1.
        if (std::fread(buffer.data(), static_cast<size_t>(cellBytes), static_cast<size_t>(n), file.get()) != n)
            return -1;
        for (std::uint64_t i = 0; i < n; ++i) {
            const float* v = buffer.data() + i * static_cast<std::uint64_t>(k);
            CORVAPt point;
            if (CellPoint(v[0], v[1], v[2], c, r, point))
                points.push_back(point);
            // Rows run fastest, and c and r live outside the chunk loop, so a column may span two
            // chunks. With height 480, cell 480 is column 1, row 0. Empty cells advance the
            // position too.
            if (++r == height) {
                r = 0;
                ++c;
            }
        }
        cell += n;
    }
    file.reset();
    // Written only after the last cell was read, so a failed call leaves the caller's rotation and
    // translation as they were.
    if (wantPose)
        orvena::scanners::ScanPoseToTransform(M, t, rotation, translation);
    Deliver(cloud, points, width, height);
    return 0;
}

int CQRXFileIO::ReadTextGrid(const std::string& path, CObjPtCloud& cloud)
{
    const CORVASettings::QRXSettings& settings = AppOf(*this).m_Settings.m_QRX;
    const int width = settings.m_nWidth, height = settings.m_nHeight;
    std::ifstream file(path);
    if (!file)
        return -1;
    // The settings hold 0 until the options dialog was confirmed: no raster.
    if (!RasterSizeFits(width, height))
        return -1;
    std::vector<CORVAPt> points;
    points.reserve(ReservedPoints);
    std::string line;
    for (int c = 0; c < width; ++c) {
        for (int r = 0; r < height; ++r) {
            // An empty cell still needs its line, as the position comes from the line count alone.
            // Lines after the last cell are ignored.
            if (!std::getline(file, line))
                return -1;
            float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
            // The comma in the format does not add to the count, so a line passes with or without
            // it. A blank line returns EOF and fails.
            const int read = std::sscanf(line.c_str(), "%f %f %f %f,", &x, &y, &z, &w);
            if (read != 3 && read != 4)
                return -1;
            CORVAPt point;
            if (CellPoint(x, y, z, c, r, point))
                points.push_back(point);
        }
    }
    Deliver(cloud, points, width, height);
    return 0;
}

void CQRXFileIO::ImportScanFile(const std::string& path, const std::string& name, bool binary)
{
    orvena::platform::WaitCursor wait;
    CORVAApp& app = AppOf(*this);
    app.SetStatusText("Reading file...", 0);
    // Frees the cloud when reading fails or there is no document; release below hands it to the
    // document otherwise.
    auto cloud = std::make_unique<CObjPtCloud>();
    const int result = binary ? ReadBinaryGrid(path, *cloud) : ReadTextGrid(path, *cloud);
    if (result == 0 && m_pDoc) {
        CObjPtCloud* added = cloud.release();
        m_pDoc->AddObject(nullptr, added, 0);
        added->SetName(name);
        added->SetStatus("Imported");
    }
    // Reached after a failure too, so the status bar does not stay at "Reading file...".
    app.SetStatusText("Ready", 0);
}

bool CQRXFileIO::ChooseScanFiles(std::vector<std::filesystem::path>& chosen)
{
    orvena::platform::FileDialogRequest request;
    request.title = "Import Scandata";
    request.filters = {{"Q.R.X. Scanfiles (*.3d;*.3dv)", "*.3d;*.3dv"}, {"All Files (*.*)", "*.*"}};
    request.folder = orvena::document::GetFileHost().GetDataPath();
    request.allowMultiple = true;
    request.pathMustExist = true;
    chosen.clear();
    // The test for an empty list is what lets ImportScanFiles take chosen.back() without a check.
    return orvena::platform::Ui().OpenFiles(request, chosen) && !chosen.empty();
}

CQRXFileIO::FileKind CQRXFileIO::ScanFileKind(const std::filesystem::path& path, std::string& name)
{
    // Only the file name is searched, so dots in folder names do not count.
    const std::string file = path.filename().string();
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return OtherFile;
    std::string ext = file.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // Only the last extension is cut: "part.1.3d" is named "part.1". Without any dot `name` is
    // left as the caller had it.
    name = file.substr(0, dot);
    if (ext == "3dv")
        return TextFile;
    if (ext == "3d")
        return BinaryFile;
    return OtherFile;
}

void CQRXFileIO::ImportScanFiles()
{
    std::vector<std::filesystem::path> chosen;
    if (!ChooseScanFiles(chosen))
        return;
    for (const std::filesystem::path& path : chosen) {
        std::string name;
        const FileKind kind = ScanFileKind(path, name);
        // Other files are passed over without a message, and a file that fails does not stop the
        // ones after it.
        if (kind != OtherFile)
            ImportScanFile(path.string(), name, kind == BinaryFile);
    }
    // Taken from the last chosen file even when that one was skipped or failed.
    orvena::document::GetFileHost().SetDataPath(chosen.back().parent_path().string());
}

namespace orvena::scanners {

void InstallRangeScanReaders()
{
    // The callback captures nothing and builds a reader per call, so it can outlive this function.
    // No pose is requested, and the reader's 0 or -1 goes back unchanged.
    CORVAImportData::GetScanServices().readRangeScan = [](const std::string& path, CObjPtCloud& cloud, bool binary) {
        CQRXFileIO reader;
        return binary ? reader.ReadBinaryGrid(path, cloud) : reader.ReadTextGrid(path, cloud);
    };
}

}   // namespace orvena::scanners
