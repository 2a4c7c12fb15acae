// Scanner grid files and scan poses. Ordered scans keep their raster in the
// points' tags (row x 65536 + column) and in the cloud's raster size, which
// the grid mesher reads.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAFile.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "document/ObjectReadSupport.h"
#include "document/ReasonText.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

// Upper limit for reserving before the cells have been read, since many of them may be empty;
// longer lists grow as usual.
constexpr size_t ReserveAhead = 100000;
// Rows and columns share one int32 in the tags: 16 bits each.
constexpr int MaxRasterSide = 65535;

// Zero passes, which allows an empty grid. The largest tag, 65535 * 65536 + 65535, just fills 32
// bits. The int64_t parameter takes int and int32_t values unchanged.
bool RasterSideValid(int64_t side) { return side >= 0 && side <= MaxRasterSide; }

// A grid of `cells` whitespace-separated values needs at least two bytes per
// value but the last.
bool TextGridFits(uint64_t cells, uint64_t bytes) { return cells == 0 || 2 * cells - 1 <= bytes; }

// Copies through memcpy because p may be unaligned. The bytes are taken in the machine's own
// order, so this expects a little-endian host.
float ReadLEFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t ReadLEInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}   // namespace

// One shared table for the program, made at the first call. It is returned by reference, so an
// entry set through it is seen by later callers; ReadRangeScanMesh tests its entry before calling
// it.
CORVAImportData::ScanServices& CORVAImportData::GetScanServices()
{
    static ScanServices services;
    return services;
}

// ---- text height grid ----------------------------------------------------------------------------

int CORVAImportData::ReadHeightMapText(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    // Size, border and resolution come from the settings, as the file is read as nothing but
    // heights. Negative sizes count as 0 and give an empty grid.
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const auto& scanner = app->m_Settings.m_RivIRO;
    const int rows = std::max(0, scanner.m_nHeight);
    const int columns = std::max(0, scanner.m_nWidth);
    const int border = scanner.m_nBFilter;
    const float pixel = scanner.m_fResolution;
    if (!RasterSideValid(rows) || !RasterSideValid(columns))
        return Fail(Reason("A grid of %d x %d cells is larger than a scan raster", rows, columns));
    // Multiplied in 64 bits: 65535 * 65535 = 4,294,836,225 does not fit an int.
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
    // A cheap test before the loop: three heights need at least 5 bytes, as in "1 2 3".
    if (!TextGridFits(cells, file.Length()))
        return Fail(Reason("The file holds fewer than the %d x %d heights of the grid", rows, columns));

    return GuardedRead(
        [&]() -> int {
            std::vector<CORVAPt> points;
            points.reserve(static_cast<size_t>(std::min<uint64_t>(ReserveAhead, cells)));
            TextScanner scanner(file);
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j) {
                    int d = 0;
                    // Each height is read, even in the border, because the values have no position
                    // but their order.
                    if (!scanner.NextInt(d))
                        return Fail(Reason("Height %d of row %d cannot be read", j, i));
                    // With a border of 2 and 100 rows, rows 2 to 97 are kept. A height of 0 marks
                    // an empty cell. Cell indices and height are all multiplied by the pixel size,
                    // so the three axes share one unit.
                    if (i >= border && i < rows - border && j >= border && j < columns - border && d != 0)
                        points.push_back(MakePoint(-static_cast<float>(i) * pixel, -static_cast<float>(j) * pixel,
                                                   static_cast<float>(d) * pixel,
                                                   PackRaster(static_cast<uint32_t>(i), static_cast<uint32_t>(j))));
                }
            }
            file.Close();
            // Nothing touches the cloud before this point, so a failed read leaves it as it was.
            AppendCloudPointsAndBox(cloud, points);
            cloud.m_fAvgPointDistance = pixel;
            // The full raster is stored, although border and empty cells have no point, because
            // the tags count from the uncropped corner.
            cloud.m_nScanGridSize = PackRaster(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns));
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- text scan with pose -------------------------------------------------------------------------

void CORVAImportData::MultiplyMatrix3(const float a[9], const float b[9], float out[9])
{
    // Matrices are stored row by row. out is written while a and b are still being read, so it
    // must not be one of them; ComputeScanPose therefore goes through yx and m.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

// Turns three angles in radians and a translation into a pose of twelve floats: the three columns
// of the rotation, then the translation. For az of 90 degrees, the other angles 0 and t = (1, 2,
// 3), the columns are (0, -1, 0), (1, 0, 0), (0, 0, 1) and the translation is (-2, -1, 3).
void CORVAImportData::ComputeScanPose(float ax, float ay, float az, float tx, float ty, float tz, float pose[12])
{
    const float ca = std::cos(ax), sa = std::sin(ax);
    const float cb = std::cos(ay), sb = std::sin(ay);
    const float cc = std::cos(az), sc = std::sin(az);
    const float rx[9] = {1.0f, 0.0f, 0.0f, 0.0f, ca, -sa, 0.0f, sa, ca};
    const float ry[9] = {cb, 0.0f, sb, 0.0f, 1.0f, 0.0f, -sb, 0.0f, cb};
    const float rz[9] = {cc, -sc, 0.0f, sc, cc, 0.0f, 0.0f, 0.0f, 1.0f};
    float yx[9], m[9];
    // The product is Rz * Ry * Rx, so a point is turned about x first, then y, then z. The order
    // matters, since rotations about different axes do not commute in general.
    MultiplyMatrix3(ry, rx, yx);
    MultiplyMatrix3(rz, yx, m);
    // S·M·S column by column and S·t, where S maps (x, y, z) to (-y, -x, z):
    // the scanner's axes against the program's.
    pose[0] = m[4];
    pose[1] = m[1];
    pose[2] = -m[7];
    pose[3] = m[3];
    pose[4] = m[0];
    pose[5] = -m[6];
    pose[6] = -m[5];
    pose[7] = -m[2];
    pose[8] = m[8];
    pose[9] = -ty;
    pose[10] = -tx;
    pose[11] = tz;
    if (m_pMonitor)
        m_pMonitor->LogFormat("T = %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f\n", pose[0],
                              pose[1], pose[2], pose[3], pose[4], pose[5], pose[6], pose[7], pose[8], pose[9], pose[10],
                              pose[11]);
}

// Accepts two layouts: a pose line of six numbers before the size line, or twelve pose values
// after the grid. The first wins when present. Points stay in the scan's own axes; the pose is
// handed to the caller and not applied. Passing null for pose skips its computation.
int CORVAImportData::ReadScanWithPose(const std::string& path, CObjPtCloud& cloud, float* pose)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const float pixel = app->m_Settings.m_RivIRO.m_fResolution;

    return GuardedRead(
        [&]() -> int {
            TextScanner scanner(file);
            std::string line;
            if (!scanner.NextLine(line))
                return Fail(Reason("The scan file is empty"));
            float v[6];
            // A size line of two numbers fails this test, and the same line is then read again
            // below as the size.
            const bool poseLine = ScanF(line, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6;
            float filePose[12];
            if (poseLine) {
                if (!AllFinite(v, 6))
                    return Fail(Reason("The pose line holds a number that is not finite"));
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Angle = %.3f, %.3f, %.3f, translation = %.3f, %.3f, %.3f\n", v[3], v[4],
                                          v[5], v[0], v[1], v[2]);
                // The file gives the translation first and the angles after it, while
                // ComputeScanPose takes the angles first. The translation is in pixels, like the
                // grid, and is scaled alike.
                if (pose)
                    ComputeScanPose(v[3], v[4], v[5], v[0] * pixel, v[1] * pixel, v[2] * pixel, filePose);
                if (!scanner.NextLine(line))
                    return Fail(Reason("The scan file ends after its pose line"));
            }
            int rows = 0, columns = 0;
            if (ScanF(line, "%d  %d", &rows, &columns) != 2)
                return Fail(Reason("The size line does not hold the rows and columns"));
            if (m_pMonitor)
                m_pMonitor->LogFormat("Size = %d x %d\n", columns, rows);
            if (!RasterSideValid(rows) || !RasterSideValid(columns))
                return Fail(Reason("A grid of %d x %d cells is not a scan raster", rows, columns));
            const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
            // Counted from behind the lines already read. The inner min keeps the unsigned
            // difference from wrapping if the position lies beyond the length.
            const uint64_t left = file.Length() - std::min(file.Length(), scanner.Position());
            if (!TextGridFits(cells, left))
                return Fail(Reason("The file holds fewer than the %d x %d values of the grid", rows, columns));

            std::vector<CORVAPt> points;
            points.reserve(static_cast<size_t>(std::min<uint64_t>(ReserveAhead, cells)));
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j) {
                    float value = 0.0f;
                    if (!scanner.NextFloat(value))
                        return Fail(Reason("Value %d of row %d cannot be read", j, i));
                    if (!std::isfinite(value))
                        return Fail(Reason("Value %d of row %d is not a finite number", j, i));
                    // Empty cells get no point; the tag keeps the place of the others, so the gaps
                    // can still be told from the raster.
                    if (value != 0.0f)
                        points.push_back(MakePoint(-static_cast<float>(i) * pixel, -static_cast<float>(j) * pixel,
                                                   value * pixel,
                                                   PackRaster(static_cast<uint32_t>(i), static_cast<uint32_t>(j))));
                }
            }
            if (pose && !poseLine) {
                // Twelve values after the grid, as they stand; else no pose.
                int k = 0;
                while (k < 12 && scanner.NextFloat(filePose[k]) && std::isfinite(filePose[k]))
                    ++k;
                // Too few or non-finite values are no error: the whole pose is reset to identity,
                // so that values read before the break do not stay. Indices 0, 4 and 8 are the
                // diagonal of the rotation, and 9 to 11 the translation.
                if (k < 12) {
                    std::fill(filePose, filePose + 12, 0.0f);
                    filePose[0] = filePose[4] = filePose[8] = 1.0f;
                }
            }
            file.Close();

            AppendCloudPointsAndBox(cloud, points);
            cloud.m_fAvgPointDistance = pixel;
            cloud.m_nScanGridSize = PackRaster(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns));
            // filePose is filled on both routes when pose is given: from the pose line, or from
            // behind the grid. The caller's array is written this late so that it stays untouched
            // on failure.
            if (pose)
                std::copy(filePose, filePose + 12, pose);
            if (m_pMonitor)
                m_pMonitor->LogFormat("%s: %d points\n", path.c_str(), static_cast<int>(points.size()));
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

CObjPtCloud* CORVAImportData::ImportScanWithPoseObject(const std::string& path, const std::string& name)
{
    // The null pose means that a pose in the file does not reach the object, so the scan lands in
    // its own axes.
    return ImportObject<CObjPtCloud>(name,
                                     {.honourKeepOut = true,
                                      .noDocumentReason = ReasonNoop("There is no document to add the scan to")},
                                     [&](CObjPtCloud& cloud) { return ReadScanWithPose(path, cloud, nullptr); });
}

// ---- binary scans ----------------------------------------------------------------------------------

int CORVAImportData::ReadGridScanWithFrame(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading file...");
    // The header is three int32 (12 bytes) and twelve floats (48). A record is x, y, z, column,
    // row and one more float, 4 bytes each.
    constexpr uint64_t HeaderBytes = 60, RecordBytes = 24;

    return GuardedRead(
        [&]() -> int {
            uint8_t header[HeaderBytes];
            if (!file.ReadAt(0, header, HeaderBytes))
                return Fail(Reason("The file is shorter than a scan header"));
            const int32_t n = ReadLEInt(header), columns = ReadLEInt(header + 4), rows = ReadLEInt(header + 8);
            // The sign is tested before the cast, which would turn a negative count into a huge
            // one. The subtraction cannot wrap, since the header read has already shown 60 bytes;
            // 100 points need 2460 bytes in total.
            if (n < 0 || static_cast<uint64_t>(n) * RecordBytes > file.Length() - HeaderBytes)
                return Fail(Reason("%d points do not fit the file", n));
            if (!RasterSideValid(rows) || !RasterSideValid(columns))
                return Fail(Reason("A grid of %d x %d cells is not a scan raster", rows, columns));
            float frame[12];
            for (int k = 0; k < 12; ++k)
                frame[k] = ReadLEFloat(header + 12 + 4 * k);
            if (!AllFinite(frame, 12))
                return Fail(Reason("The scan's frame holds a number that is not finite"));

            std::vector<uint8_t> records(static_cast<size_t>(n) * RecordBytes);
            if (n > 0 && !file.ReadAt(HeaderBytes, records.data(), records.size()))
                return Fail(Reason("The file is shorter than its points"));
            std::vector<CORVAPt> points(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* r = records.data() + static_cast<size_t>(i) * RecordBytes;
                const float v[4] = {ReadLEFloat(r), ReadLEFloat(r + 4), ReadLEFloat(r + 8), ReadLEFloat(r + 20)};
                const int32_t column = ReadLEInt(r + 12), row = ReadLEInt(r + 16);
                if (!AllFinite(v, 4))
                    return Fail(Reason("Point %d holds a number that is not finite", i));
                // A larger index would spill into the other half of the tag and point to a wrong
                // cell.
                if (!RasterSideValid(column) || !RasterSideValid(row))
                    return Fail(Reason("Point %d lies in the cell %d, %d outside a scan raster", i, column, row));
                CORVAPt& p = points[static_cast<size_t>(i)];
                p = MakePoint(v[0], v[1], v[2], PackRaster(static_cast<uint32_t>(row), static_cast<uint32_t>(column)));
                // The record's last float is stored in nx, and the normals flag is set below.
                p.nx = v[3];
            }
            file.Close();

            AppendCloudPoints(cloud, points);
            cloud.m_nScanGridSize = PackRaster(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns));
            // Floats 0 to 8 of the frame are the rotation and 9 to 11 the translation; the points
            // themselves are not transformed here.
            cloud.SetFrameRotation(frame);
            cloud.SetFrameTranslation(frame + 9);
            cloud.ComputeBoundingBox();
            cloud.m_bHasNormals = 1;
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// Reads scan lines stored as separate arrays: version, one normal for the whole scan, segment
// lengths, points, then one value per point. The arrays are read in file order and cross-checked
// afterwards, and the cloud is filled last.
int CORVAImportData::ReadSegmentedScan(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    CORVAFile file;
    if (!OpenRecordFile(file, path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading scan...");

    return GuardedRead(
        [&]() -> int {
            int32_t version = 0;
            if (!file.ReadInt32(version) || version != 1)
                return Fail(Reason("Not a scan-line file of version 1"));
            float normal[3];
            if (!file.ReadFloat(normal[0]) || !file.ReadFloat(normal[1]) || !file.ReadFloat(normal[2]))
                return Fail(Reason("The file ends inside its header"));
            if (!AllFinite(normal, 3))
                return Fail(Reason("The scan's normal is not finite"));

            int32_t k = 0, n = 0, m = 0;
            // The second argument is the size of one element in bytes: 4 for a length or value, 12
            // for a point. The count has to pass before a vector of that size is made.
            if (!file.ReadCount(k, 4))
                return Fail(Reason("The segment count does not fit the file"));
            std::vector<int32_t> lengths(static_cast<size_t>(k));
            if (k > 0 && !file.ReadExact(lengths.data(), lengths.size() * 4))
                return Fail(Reason("The file ends inside the segment lengths"));
            if (!file.ReadCount(n, 12))
                return Fail(Reason("The point count does not fit the file"));
            std::vector<float> xyz(static_cast<size_t>(n) * 3);
            if (n > 0 && !file.ReadExact(xyz.data(), xyz.size() * 4))
                return Fail(Reason("The file ends inside the points"));
            if (!file.ReadCount(m, 4))
                return Fail(Reason("The value count does not fit the file"));
            std::vector<float> values(static_cast<size_t>(m));
            if (m > 0 && !file.ReadExact(values.data(), values.size() * 4))
                return Fail(Reason("The file ends inside the values"));
            file.Close();

            if (m != n)
                return Fail(Reason("%d values for %d points", m, n));
            // Summed in 64 bits, as many int32 lengths could overflow 32. With no negative length
            // and a sum equal to n, the running start index further down stays within the points.
            // A file without segments may still hold points.
            int64_t sum = 0;
            for (int32_t len : lengths) {
                if (len < 0)
                    return Fail(Reason("A segment length is negative"));
                sum += len;
            }
            if (k > 0 && sum != n)
                return Fail(Reason("The segments hold %lld points, the scan %d", static_cast<long long>(sum), n));
            if (!AllFinite(xyz.data(), xyz.size()))
                return Fail(Reason("A coordinate is not a finite number"));

            std::vector<CORVAPt> points(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                // Values become whole thousandths, cut towards zero: 0.2509 gives 250.
                const float q = values[static_cast<size_t>(i)] * 1000.0f;
                // Converting a float outside the int32 range is undefined, so it is caught first;
                // 2147483520 is the largest float below 2^31. The negated form rejects NaN too,
                // since comparisons with NaN are false.
                if (!(std::fabs(q) < 2147483520.0f))
                    return Fail(Reason("The value of point %d is out of range", i));
                CORVAPt& p = points[static_cast<size_t>(i)];
                p = MakePoint(xyz[3 * static_cast<size_t>(i)], xyz[3 * static_cast<size_t>(i) + 1],
                              xyz[3 * static_cast<size_t>(i) + 2], static_cast<int32_t>(q));
                p.nx = normal[0];
                p.ny = normal[1];
                p.nz = normal[2];
            }
            // Segment starts carry 1024 on top of their value.
            int64_t start = 0;
            // Empty segments are passed over: for lengths 2, 0, 3 the points 0 and 2 are marked
            // once each, where marking the empty one would add 1024 to point 2 twice. An empty
            // last segment would index past the end.
            for (int32_t len : lengths) {
                if (len > 0)
                    points[static_cast<size_t>(start)].tag += 1024;
                start += len;
            }

            AppendCloudPoints(cloud, points);
            // Here the field holds the plain number of segments, not packed rows and columns as in
            // the grid readers.
            cloud.m_nScanGridSize = k;
            cloud.ComputeBoundingBox();
            cloud.m_bHasNormals = 1;
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- micrometre grid ---------------------------------------------------------------------------------

namespace {

// The cells of a micrometre grid file as points in millimetres (empty cells
// left out), each with its raster tag. Error text empty on success.
std::string ReadMicrometreGrid(const InputFile& file, std::vector<CORVAPt>& points, int& rows, int& columns)
{
    // Shared by ReadGridScanMesh and ReadGridScanCloud. Columns come before rows in the file, both
    // as int16, so neither can exceed 32767 and both fit the tag.
    uint8_t head[4];
    if (!file.ReadAt(0, head, 4))
        return Reason("The file is shorter than its grid size");
    int16_t c16, r16;
    std::memcpy(&c16, head, 2);
    std::memcpy(&r16, head + 2, 2);
    columns = c16;
    rows = r16;
    if (columns < 0 || rows < 0)
        return StrPrintf("A grid of %d x %d cells is not a scan raster", rows, columns);
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
    // A cell is three floats, 12 bytes. Length() - 4 cannot wrap because the size has just been
    // read from those 4 bytes.
    if (cells * 12 > file.Length() - 4)
        return StrPrintf("The file is shorter than its %d x %d cells", rows, columns);
    std::vector<float> xyz(static_cast<size_t>(cells) * 3);
    if (cells > 0 && !file.ReadAt(4, xyz.data(), xyz.size() * 4))
        return Reason("The file is shorter than its cells");
    if (!AllFinite(xyz.data(), xyz.size()))
        return Reason("A coordinate is not a finite number");
    points.reserve(static_cast<size_t>(cells));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const float* v = xyz.data() + 3 * (static_cast<size_t>(i) * static_cast<size_t>(columns) + j);
            // An empty cell is written as three equal negative numbers: (-1, -1, -1) is dropped,
            // (-1, -1, 5) is kept. The loop indices still advance, so later tags are right.
            if (v[0] == v[1] && v[1] == v[2] && v[0] < 0.0f)
                continue;
            points.push_back(MakePoint(v[0] / 1000.0f, v[1] / 1000.0f, v[2] / 1000.0f,
                                       PackRaster(static_cast<uint32_t>(i), static_cast<uint32_t>(j))));
        }
    }
    return {};
}

}   // namespace

int CORVAImportData::ReadGridScanMesh(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    SetStatus("Loading file...");
    return GuardedRead(
        [&]() -> int {
            std::vector<CORVAPt> points;
            int rows = 0, columns = 0;
            const std::string error = ReadMicrometreGrid(file, points, rows, columns);
            if (!error.empty())
                return Fail(error);
            file.Close();
            // A temporary cloud: it carries points, tags and raster size to the mesher and goes
            // when the lambda ends. The raster size has to be set before MeshGridCloud, which
            // reads it.
            CObjPtCloud cloud;
            AppendCloudPoints(cloud, points);
            cloud.m_nScanGridSize = PackRaster(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns));
            cloud.ComputeBoundingBox();
            SetStatus("Calculating mesh...");
            if (CORVAMeshPoints().MeshGridCloud(cloud, mesh, true, 4.0f, false) != 0) {
                // A failed meshing may leave part of a mesh, so the mesh is emptied and the caller
                // gets no half result.
                mesh.Clear();
                return Fail(Reason("The scan grid could not be meshed"));
            }
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadGridScanCloud(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    return GuardedRead(
        [&]() -> int {
            std::vector<CORVAPt> points;
            int rows = 0, columns = 0;
            const std::string error = ReadMicrometreGrid(file, points, rows, columns);
            if (!error.empty())
                return Fail(error);
            // This reader hands out a plain cloud: the tags are cleared and no raster size is set,
            // so the points no longer claim cells.
            for (CORVAPt& p : points)
                p.tag = 0;
            AppendCloudPointsAndBox(cloud, points);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- fixed grids -----------------------------------------------------------------------------------

int CORVAImportData::ReadTextGridScanMesh(const std::string& path, CObjTriMesh& mesh)
{
    // The grid size is fixed, as the file is not asked for one. It must hold 144 * 176 = 25,344
    // lines, row by row, one cell each; further lines are not read.
    constexpr int Rows = 144, Columns = 176;
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    SetStatus("Loading file...");
    return GuardedRead(
        [&]() -> int {
            std::vector<CORVAPt> points;
            points.reserve(Rows * Columns);
            LineReader lines(file);
            std::string_view line;
            for (int i = 0; i < Rows; ++i) {
                for (int j = 0; j < Columns; ++j) {
                    float v[4];
                    if (!lines.Next(line))
                        return Fail(Reason("The file ends before cell %d of row %d", j, i));
                    // Three numbers are enough. A fourth is parsed but not used, so just the first
                    // three are checked for being finite.
                    if (ScanF(line, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) < 3 || !AllFinite(v, 3))
                        return Fail(Reason("Cell %d of row %d does not hold a position", j, i));
                    // Flipping both y and z is a half turn about x, so the scan is not mirrored.
                    points.push_back(
                        MakePoint(v[0], -v[1], -v[2], PackRaster(static_cast<uint32_t>(i), static_cast<uint32_t>(j))));
                }
            }
            file.Close();
            CObjPtCloud cloud;
            AppendCloudPoints(cloud, points);
            cloud.m_nScanGridSize = PackRaster(Rows, Columns);
            cloud.ComputeBoundingBox();
            SetStatus("Calculating mesh...");
            // Measured before the spikes go, as it sets their limit: a spacing of 0.5 gives 1.0.
            const float spacing = cloud.GetAveragePointDistance();
            CORVAMeshPoints().RemoveGridCloudSpikes(cloud, 2.0f * spacing);
            const int result = CORVAMeshPoints().MeshGridCloud(cloud, mesh, true, -1.0f, false);
            SetStatus("Ready");
            SetProgress(0);
            if (result != 0) {
                mesh.Clear();
                Fail(Reason("The scan grid could not be meshed"));
                // A negative code from the mesher is passed on, and a positive one becomes
                // ReadFailed. Fail is called above just to record the reason.
                return result < 0 ? result : ReadFailed;
            }
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadRangeImageMesh(const std::string& path, CObjTriMesh& mesh)
{
    constexpr int Rows = 600, Columns = 800;
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    SetStatus("Reading file...");
    return GuardedRead(
        [&]() -> int {
            std::vector<uint8_t> heights(static_cast<size_t>(Rows) * Columns * 3);
            if (!file.ReadAt(0, heights.data(), heights.size()))
                return Fail(Reason("The file is shorter than a range image of 600 x 800 heights"));
            file.Close();
            std::vector<CORVAPt> points;
            points.reserve(ReserveAhead);
            for (int row = 0; row < Rows; ++row) {
                for (int column = 0; column < Columns; ++column) {
                    const uint8_t* b = heights.data() + 3 * (static_cast<size_t>(row) * Columns + column);
                    // Heights are 24 bits, highest byte first: the bytes 1, 2, 3 give 65536 + 512
                    // + 3 = 66051. Such numbers fit a float without rounding.
                    const uint32_t h = (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
                    if (h == 0)
                        continue;
                    const float hf = static_cast<float>(h);
                    // The sideways offset grows with the height, so cells spread like rays from
                    // one point. For h = 1272 and column 506, x = 100 * 99.342 * 0.0084 = 83.45
                    // (rounded).
                    const float x = (hf / 12.72f) * ((static_cast<float>(column) - 406.658f) * 0.0084f);
                    const float y = -((hf / 12.72f) * ((static_cast<float>(row) - 302.038f) * 0.0084f));
                    points.push_back(
                        MakePoint(x, y, -hf, PackRaster(static_cast<uint32_t>(row), static_cast<uint32_t>(column))));
                }
            }
            CObjPtCloud cloud;
            AppendCloudPoints(cloud, points);
            cloud.m_nScanGridSize = PackRaster(Rows, Columns);
            // A fixed spacing is entered here, not measured from the points.
            cloud.m_fAvgPointDistance = 1.1f;
            cloud.ComputeBoundingBox();
            SetStatus("Calculate confidence values...");
            if (CORVAMeshPoints().MeshGridCloud(cloud, mesh, true, 4.0f, false) != 0) {
                mesh.Clear();
                return Fail(Reason("The range image could not be meshed"));
            }
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// Leaves the parsing to the plugged-in service and meshes what it delivers. Tags and raster size
// are not set here, so the service has to fill them in for the grid mesher.
int CORVAImportData::ReadRangeScanMesh(const std::string& path, CObjTriMesh& mesh, bool binary)
{
    ClearError();
    const ScanServices& services = GetScanServices();
    if (!services.readRangeScan)
        return Fail(Reason("Range-scan files cannot be read in this build"));
    SetStatus("Loading file...");
    return GuardedRead(
        [&]() -> int {
            CObjPtCloud cloud;
            cloud.ReservePoints(static_cast<int>(ReserveAhead));
            // A negative result means failure; zero and above are accepted.
            if (services.readRangeScan(path, cloud, binary) < 0)
                return Fail(Reason("Cannot read the range scan %s", path.c_str()));
            SetStatus("Calculating mesh...");
            if (CORVAMeshPoints().MeshGridCloud(cloud, mesh, true, 2.0f, false) != 0) {
                mesh.Clear();
                return Fail(Reason("The range scan could not be meshed"));
            }
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- import operations -------------------------------------------------------------------------------

void CORVAImportData::ImportGridScanWithFrameObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& cloud) { return ReadGridScanWithFrame(path, cloud); });
}

CObjPtCloud* CORVAImportData::ImportSegmentedScanObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& cloud) { return ReadSegmentedScan(path, cloud); });
}

void CORVAImportData::ImportGridScanMeshObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Success},
                              [&](CObjTriMesh& mesh) { return ReadGridScanMesh(path, mesh); });
}

void CORVAImportData::ImportTextGridScanMeshObject(const std::string& path, const std::string& name)
{
    CObjTriMesh* mesh = ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Success},
                                                  [&](CObjTriMesh& m) { return ReadTextGridScanMesh(path, m); });
    // ImportObject can return null, so the display mode is set just on a mesh that arrived.
    if (mesh)
        mesh->SetDisplayMode(dispShaded);
}

void CORVAImportData::ImportRangeImageMeshObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Success},
                              [&](CObjTriMesh& mesh) { return ReadRangeImageMesh(path, mesh); });
}

// The binary flag is passed through to the service; nothing here detects the file's form, so the
// caller has to know it.
void CORVAImportData::ImportRangeScanMeshObject(const std::string& path, const std::string& name, bool binary)
{
    ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Success},
                              [&](CObjTriMesh& mesh) { return ReadRangeScanMesh(path, mesh, binary); });
}
