// Writers of triangle clouds and point clouds: STL of triangle clouds, text
// clouds, ASCII PLY of points, and the binary scan formats sbp, pxa and scan
// lines.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVAPoint.h"
#include "document/CORVAExportData.h"
#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

// Run before the file is opened, so the STL writers can use the triangle and its corners without
// testing them again. A cloud without triangles passes.
bool TriangleCornersKnown(const CObjTriangCloud& cloud)
{
    for (int i = 0; i < cloud.GetNumTriangles(); ++i) {
        const CSTLDuplexTriangle* t = cloud.GetTriangle(i);
        if (!t || !t->pA || !t->pB || !t->pC)
            return false;
    }
    return true;
}

// Per-point progress of the cloud writers: i x 1000 / n before point i.
int PointProgress(size_t i, size_t n) { return static_cast<int>(static_cast<uint64_t>(i) * 1000 / n); }

// Calls writePoint for each point of the cloud, progress before each, until
// the file stops taking writes.
template <typename WritePoint>
void WriteEachPoint(const AtomicFileWriter& out, const CObjPtCloud& cloud, const std::function<void(int)>& progress,
                    WritePoint&& writePoint)
{
    // An empty cloud never enters the loop, which also keeps PointProgress from dividing by zero.
    const size_t n = cloud.m_vPoints.size();
    for (size_t i = 0; i < n && !out.Failed(); ++i) {
        // Four points report 0, 250, 500 and 750. The value stays below 1000, and the writers set
        // it back to 0 afterwards.
        progress(PointProgress(i, n));
        writePoint(cloud.m_vPoints[i]);
    }
}

// Twelve bytes per point: three floats as they lie in memory, without conversion of the byte
// order.
void WritePosition(AtomicFileWriter& out, const CORVAPt& p)
{
    const float xyz[3] = {p.x, p.y, p.z};
    out.Write(xyz, sizeof xyz);
}

}   // namespace

// Facets gather in one text buffer that is flushed as it fills, which bounds the memory used for
// large clouds. The normal is the one the triangle reports; it is not computed here from the
// corners.
int CORVAExportData::WriteTriangCloudAsciiSTL(const std::string& path, CObjTriangCloud& cloud)
{
    m_strLastError.clear();
    if (!TriangleCornersKnown(cloud))
        return Fail(Reason("The triangle cloud has a triangle without corners"));
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    const std::string title = NameWithoutExtension(path);
    std::string text = "solid " + title + "\r\n";
    for (int i = 0; i < cloud.GetNumTriangles() && !out.Failed(); ++i) {
        const CSTLDuplexTriangle* t = cloud.GetTriangle(i);
        float normal[3];
        t->GetNormal(normal[0], normal[1], normal[2]);
        const float a[3] = {t->pA->x, t->pA->y, t->pA->z};
        const float b[3] = {t->pB->x, t->pB->y, t->pB->z};
        const float c[3] = {t->pC->x, t->pC->y, t->pC->z};
        AppendSTLFacet(text, normal, a, b, c);
        FlushFullText(out, text);
    }
    // The rest of the buffer goes out together with the closing line. If a write failed earlier,
    // the loop has stopped and Commit reports the reason.
    text += "endsolid " + title + "\r\n";
    out.Append(text);
    if (!out.Commit())
        return Fail(Reason("Writing %s failed: %s", path.c_str(), out.Error().c_str()));
    return WriteOk;
}

int CORVAExportData::WriteTriangCloudBinarySTL(const std::string& path, CObjTriangCloud& cloud)
{
    m_strLastError.clear();
    if (!TriangleCornersKnown(cloud))
        return Fail(Reason("The triangle cloud has a triangle without corners"));
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    std::string header = "This is the binary STL file: " + path;
    // Pads or cuts to exactly 80 bytes. The prefix takes 29, so 51 are left for the path and a
    // longer one loses its end.
    header.resize(80, ' ');
    out.Write(header.data(), 80);
    // The count stands before the triangles. The loop ends early only after a failed write, so a
    // committed file holds as many records as it announces.
    out.WriteUInt32(static_cast<uint32_t>(cloud.GetNumTriangles()));
    std::vector<uint8_t> block;
    // Room for 16384 records of 50 bytes, 819200 bytes in all, the same size that is passed to
    // FlushFullBlock below.
    block.reserve(50 * 16384);
    for (int i = 0; i < cloud.GetNumTriangles() && !out.Failed(); ++i) {
        const CSTLDuplexTriangle* t = cloud.GetTriangle(i);
        float v[12];
        t->GetNormal(v[0], v[1], v[2]);
        t->pA->GetPosition(v[3], v[4], v[5]);
        t->pB->GetPosition(v[6], v[7], v[8]);
        t->pC->GetPosition(v[9], v[10], v[11]);
        // Twelve floats make 48 bytes, and two zero bytes for the attribute make 50. A byte array
        // is used because a struct of these members would usually be padded to 52.
        uint8_t rec[50];
        std::memcpy(rec, v, 48);
        rec[48] = rec[49] = 0;
        block.insert(block.end(), rec, rec + 50);
        FlushFullBlock(out, block, 50 * 16384);
    }
    // Writes the records still in the block after the last flush; without it the end of the cloud
    // would be missing.
    out.Write(block.data(), block.size());
    if (!out.Commit())
        return Fail(Reason("Writing %s failed: %s", path.c_str(), out.Error().c_str()));
    return WriteOk;
}

namespace {

// The body of the three xyz writers: one line per point, progress before each.
template <typename PointAt>
void WriteXYZLines(AtomicFileWriter& out, size_t n, PointAt&& pointAt, bool withNormals,
                   const std::function<void(int)>& progress)
{
    std::string text;
    for (size_t i = 0; i < n && !out.Failed(); ++i) {
        progress(PointProgress(i, n));
        // pointAt must fill the first three values, and all six when withNormals is set. Without
        // normals the last three stay unset and are not read.
        float v[6];
        pointAt(i, v);
        AppendFixed6Point(text, v[0], v[1], v[2]);
        if (withNormals) {
            text += ' ';
            AppendFixed6Point(text, v[3], v[4], v[5]);
        }
        text += "\r\n";
        FlushFullText(out, text);
    }
    out.Append(text);
}

}   // namespace

int CORVAExportData::WritePointCloudXYZ(const std::string& path, CObjPointCloud& cloud)
{
    m_strLastError.clear();
    SetStatus("Saving point cloud to xyz file...");
    // Every entry is checked before the file is opened, because the lambda below dereferences each
    // point without a test.
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        if (!cloud.GetPoint(i))
            return Fail(Reason("The cloud has an empty point entry"));
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    WriteXYZLines(
        out, static_cast<size_t>(cloud.GetNumPoints()),
        [&](size_t i, float* v) { cloud.GetPoint(static_cast<int>(i))->GetCoords(v[0], v[1], v[2]); }, false,
        [this](int p) { SetProgress(p); });
    // Clears the progress display before the commit, so it is also cleared when the write failed.
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WritePtCloudXYZ(const std::string& path, CObjPtCloud& cloud)
{
    m_strLastError.clear();
    SetStatus("Saving point cloud to xyz file...");
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    orvena::platform::WaitCursor wait;
    // The points are read in place through the lambda, so the cloud is not copied for the export.
    WriteXYZLines(
        out, cloud.m_vPoints.size(),
        [&](size_t i, float* v) {
            const CORVAPt& p = cloud.m_vPoints[i];
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
        },
        false, [this](int p) { SetProgress(p); });
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WritePtCloudXYZNormals(const std::string& path, CObjPtCloud& cloud)
{
    m_strLastError.clear();
    SetStatus("Saving point cloud to xyz file...");
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    WriteXYZLines(
        out, cloud.m_vPoints.size(),
        [&](size_t i, float* v) {
            const CORVAPt& p = cloud.m_vPoints[i];
            // Fills all six values; the flag passed below makes each line carry the position, a
            // blank and the normal.
            v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = p.nx, v[4] = p.ny, v[5] = p.nz;
        },
        true, [this](int p) { SetProgress(p); });
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WriteCloudsText(const std::string& path, const std::vector<CORVAObject*>& objects)
{
    m_strLastError.clear();
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    std::string text;
    for (size_t i = 0; i < objects.size() && !out.Failed(); ++i) {
        // Every entry gets this line, even a null one or another kind, so the numbers match the
        // positions in the list. Counting starts at 0 and no blank follows the number: "-------
        // Next Cloud : 0Model : PointsModel1 ----------".
        text += "------- Next Cloud : ";
        AppendInt(text, static_cast<long long>(i));
        text += "Model : PointsModel1 ----------\r\n";
        if (auto* indexed = dynamic_cast<CObjPointCloud*>(objects[i])) {
            for (int k = 0; k < indexed->GetNumPoints(); ++k) {
                const CORVAPoint* p = indexed->GetPoint(k);
                // Empty entries are left out here, whereas WritePointCloudXYZ refuses the whole
                // cloud for one of them.
                if (!p)
                    continue;
                AppendFixed6Point(text, p->x, p->y, p->z);
                text += "\r\n";
            }
        } else if (auto* cloud = dynamic_cast<CObjPtCloud*>(objects[i])) {
            AppendPointLines(out, text, cloud->m_vPoints);
        }
        out.Append(text);
        // The buffer must be empty before the next object, or the lines just written would appear
        // again.
        text.clear();
    }
    if (!out.Commit())
        return Fail(Reason("Writing %s failed: %s", path.c_str(), out.Error().c_str()));
    return WriteOk;
}

int CORVAExportData::WritePLY(const std::string& path, CObjPtCloud& cloud)
{
    m_strLastError.clear();
    SetStatus("Saving cloud as ply file...");
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    // The header announces the vertex count before any point is written, so the loop below must
    // give exactly one line per point. The face element is declared with count 0.
    const size_t n = cloud.m_vPoints.size();
    std::string text = "ply\r\nformat ascii 1.0\r\ncomment made by Orvena\r\nelement vertex ";
    AppendInt(text, static_cast<long long>(n));
    text +=
        "\r\nproperty float x\r\nproperty float y\r\nproperty float z\r\nelement face 0\r\n"
        "property list uchar int vertex_indices\r\nend_header\r\n";
    WriteEachPoint(
        out, cloud, [this](int p) { SetProgress(p); },
        [&](const CORVAPt& p) {
            AppendFixed6Point(text, p.x, p.y, p.z, "  ");
            text += "\r\n";
            FlushFullText(out, text);
        });
    out.Append(text);
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WriteSBP(const std::string& path, CObjPtCloud& cloud)
{
    m_strLastError.clear();
    SetStatus("Saving cloud as sbp file...");
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    const size_t n = cloud.m_vPoints.size();
    // The count comes first and the positions follow without separators: 100 points make 4 + 1200
    // = 1204 bytes.
    out.WriteInt32(static_cast<int32_t>(n));
    WriteEachPoint(
        out, cloud, [this](int p) { SetProgress(p); }, [&](const CORVAPt& p) { WritePosition(out, p); });
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WritePXA(const std::string& path, CObjPtCloud& cloud)
{
    m_strLastError.clear();
    SetStatus("Saving cloud as pxa file...");
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    const size_t n = cloud.m_vPoints.size();
    // Grid sizes and cells are packed as column (low 16 bits) and row (the
    // value divided by 65536, rounded toward zero, as 16 bits).
    auto column = [](int32_t packed) { return static_cast<int32_t>(packed & 0xFFFF); };
    // 196613 is 3 x 65536 + 5, so it gives column 5 and row 3. For -1 the column is 65535 and the
    // row 0, because the division rounds toward zero; a right shift would usually give row 65535.
    auto row = [](int32_t packed) { return static_cast<int32_t>(static_cast<uint16_t>(packed / 65536)); };
    out.WriteInt32(static_cast<int32_t>(n));
    out.WriteInt32(column(cloud.m_nScanGridSize));
    out.WriteInt32(row(cloud.m_nScanGridSize));
    // The frame is nine rotation floats, then three translation floats. With the three integers
    // before it the header takes 60 bytes.
    out.Write(cloud.m_fFrameRotation, 9 * sizeof(float));
    out.Write(cloud.m_fFrameTranslation, 3 * sizeof(float));
    WriteEachPoint(
        out, cloud, [this](int p) { SetProgress(p); },
        [&](const CORVAPt& p) {
            // Each point takes 24 bytes: position, column, row and nx. The other two normal
            // components are not stored.
            WritePosition(out, p);
            out.WriteInt32(column(p.tag));
            out.WriteInt32(row(p.tag));
            out.WriteFloat(p.nx);
        });
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WriteScanLines(const std::string& path, CObjPtCloud& cloud)
{
    m_strLastError.clear();
    const size_t n = cloud.m_vPoints.size();
    // Tested before the file is opened, so an earlier file stays. The code below also relies on it
    // when it takes the first point.
    if (n == 0)
        return Fail(Reason("The scan has no points; nothing was written"));
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Saving scan...");

    // A tag of 1024 or more starts a new line; the low ten bits are the
    // point's quality in thousandths.
    std::vector<int32_t> lines;
    // Length of the line being counted. Tags 1024, 5, 7, 1030, 2 give lines of 3 and 2 points.
    // Points before the first tag of 1024 or more form a line of their own.
    int32_t run = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        if (p.tag >= 1024) {
            if (run > 0)
                lines.push_back(run);
            run = 1;
        } else {
            ++run;
        }
    }
    // The last line has no following tag to close it, so it is added here.
    if (run > 0)
        lines.push_back(run);
    // The lengths are kept only if their number equals the grid size, taken here as a plain line
    // count and not split into column and row as in WritePXA. Otherwise the file says 0 lines and
    // still holds all points.
    if (static_cast<int64_t>(lines.size()) != cloud.m_nScanGridSize)
        lines.clear();

    // The normal of the first point is written once, ahead of the positions; the normals of the
    // other points are not stored.
    const CORVAPt& first = cloud.m_vPoints.front();
    out.WriteInt32(1);
    out.WriteFloat(first.nx);
    out.WriteFloat(first.ny);
    out.WriteFloat(first.nz);
    out.WriteInt32(static_cast<int32_t>(lines.size()));
    out.Write(lines.data(), lines.size() * sizeof(int32_t));
    out.WriteInt32(static_cast<int32_t>(n));
    WriteEachPoint(
        out, cloud, [this](int p) { SetProgress(p); }, [&](const CORVAPt& p) { WritePosition(out, p); });
    // The count is written a second time because the qualities form a block of their own, in the
    // same order as the positions.
    out.WriteInt32(static_cast<int32_t>(n));
    // The mask removes the part of the tag that marks a new line: 1524 leaves 500 and is written
    // as 0.5. The values range from 0 to 1.023.
    for (const CORVAPt& p : cloud.m_vPoints)
        out.WriteFloat(static_cast<float>(p.tag & 1023) / 1000.0f);
    SetProgress(0);
    return CommitWrite(out, path);
}
