// The point (.psc) and mesh (.ois) files of the out-of-core run and the small
// cloud helpers that go with them. Every count read from a file is checked
// against the file's length before anything is reserved.

#include <cstdint>
#include <cstring>
#include <vector>

#include "document/MeshFileSupport.h"
#include "objects/CObjTriMesh.h"
#include "scanners/outofcore/CWU_MainOOC.h"
#include "scanners/outofcore/CWU_PointRecords.h"
#include "scanners/range/CQRXTools.h"

namespace fs = std::filesystem;
using orvena::scanners::outofcore::ForEachRecordBlock;
using orvena::scanners::outofcore::ParsePointRecord;
using orvena::scanners::outofcore::PointRecordSize;
using orvena::scanners::outofcore::WritePointRecords;

namespace {

// The count of an open point file when the file holds that many records.
long long CheckedPointCount(const orvena::document::InputFile& file)
{
    int32_t count = 0;
    if (!file.ReadAt(0, &count, sizeof count) || count < 0)
        return -1;
    // Computed in 64 bits because the product outgrows 32: a count of 2147483647 needs 60129542120
    // bytes. A file longer than needed passes, and the bytes after the last record are not read.
    const uint64_t needed = 4 + uint64_t(CWU_MainOOC::RecordSize) * uint64_t(count);
    return file.Length() >= needed ? count : -1;
}

// Appends the records of the file; on any failure the cloud keeps exactly
// the points it had.
int AppendRecords(const fs::path& path, CObjPtCloud& cloud, bool reserve)
{
    orvena::document::InputFile file;
    if (!file.Open(path))
        return CWU_MainOOC::Failed;
    const long long count = CheckedPointCount(file);
    // The point count of the cloud is a 32-bit int, so old and new points together must fit.
    // Subtracting on the right keeps the test itself from overflowing.
    if (count < 0 || count > INT32_MAX - cloud.GetNumPoints())
        return CWU_MainOOC::Failed;
    // Marks the rollback point: a read that breaks off halfway is cut back to this size.
    const size_t before = cloud.m_vPoints.size();
    if (reserve)
        cloud.ReservePoints(static_cast<int>(before + count));
    orvena::document::SequentialReader reader(file, 4);
    CORVAPt point;
    const bool read = ForEachRecordBlock(reader, count, [&](const uint8_t* block, long long n, long long) {
        for (long long j = 0; j < n; ++j) {
            ParsePointRecord(block + j * PointRecordSize, point);
            cloud.m_vPoints.push_back(point);
        }
    });
    if (!read) {
        cloud.m_vPoints.resize(before);
        return CWU_MainOOC::Failed;
    }
    // The points went straight into the vector, so whatever was derived from the old set has to be
    // reset by hand. A file with count 0 adds nothing and leaves these values and the grids alone.
    if (count > 0) {
        cloud.m_bHasNormals = 1;
        cloud.m_fAvgPointDistance = -1.0f;
        cloud.DeleteSearchGrids();
    }
    return 0;
}

}   // namespace

// Reads just the four count bytes and compares the file length; no record is parsed.
long long CWU_MainOOC::ReadPointCount(const fs::path& path)
{
    orvena::document::InputFile file;
    if (!file.Open(path))
        return Failed;
    return CheckedPointCount(file);
}

int CWU_MainOOC::ReadPointFile(const fs::path& path, CObjPtCloud& cloud)
{
    // On failure the bounding box is not recomputed, which fits because the points are the same as
    // before.
    if (AppendRecords(path, cloud, true) != 0)
        return Failed;
    cloud.ComputeBoundingBox();
    return 0;
}

// Without an exact reserve the vector grows in its own larger steps, so appending many files in
// turn need not copy the earlier points each time. The caller computes the bounding box after the
// last append.
int CWU_MainOOC::AppendPointFile(const fs::path& path, CObjPtCloud& cloud) { return AppendRecords(path, cloud, false); }

int CWU_MainOOC::WritePointFile(const fs::path& path, const CObjPtCloud& cloud)
{
    orvena::document::AtomicFileWriter out;
    if (!out.Open(path))
        return Failed;
    out.WriteInt32(cloud.GetNumPoints());
    WritePointRecords(out, cloud.m_vPoints);
    // The writes above return nothing that is checked here; success is decided by Commit alone.
    return out.Commit() ? 0 : Failed;
}

int CWU_MainOOC::ReadMeshFile(const fs::path& path, CObjTriMesh& mesh)
{
    orvena::document::InputFile file;
    if (!file.Open(path))
        return Failed;
    int32_t counts[2] = {0, 0};
    if (!file.ReadAt(0, counts, sizeof counts) || counts[0] < 0 || counts[1] < 0)
        return Failed;
    const uint64_t vertices = uint64_t(counts[0]), triangles = uint64_t(counts[1]);
    // Two counts take 8 bytes, a vertex 12 and a triangle 12, so 3 vertices and 1 triangle need 56
    // bytes. This test must come before the vectors below are sized from the counts.
    if (file.Length() < 8 + 12 * vertices + 12 * triangles)
        return Failed;
    // Parsed into local vectors first, so a short read or a bad index further down returns with
    // the mesh untouched.
    std::vector<CORVAPt> points(vertices);
    std::vector<CORVAMeshTri> tris(triangles);
    orvena::document::SequentialReader reader(file, 8);
    for (CORVAPt& point : points) {
        float v[3];
        if (!reader.Read(v, sizeof v))
            return Failed;
        point.x = v[0];
        point.y = v[1];
        point.z = v[2];
    }
    for (CORVAMeshTri& tri : tris) {
        int32_t index[3];
        if (!reader.Read(index, sizeof index))
            return Failed;
        for (int k = 0; k < 3; ++k) {
            // Indices count from 0 within the file: with 4 vertices, 3 passes and 4 is refused.
            // The sign is tested before the cast to unsigned.
            if (index[k] < 0 || uint64_t(index[k]) >= vertices)
                return Failed;
            tri.SetCorner(k, index[k]);
        }
    }
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), points.begin(), points.end());
    mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), tris.begin(), tris.end());
    mesh.ComputeBoundingBox();
    return 0;
}

int CWU_MainOOC::WriteMeshFile(const fs::path& path, const CObjTriMesh& mesh)
{
    orvena::document::AtomicFileWriter out;
    if (!out.Open(path))
        return Failed;
    // Both counts go first, since ReadMeshFile checks the file length against them before it reads
    // any vertex.
    out.WriteInt32(mesh.GetNumPoints());
    out.WriteInt32(mesh.GetNumTriangles());
    for (const CORVAPt& point : mesh.m_vPoints) {
        out.WriteFloat(point.x);
        out.WriteFloat(point.y);
        out.WriteFloat(point.z);
    }
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            out.WriteInt32(tri.Corner(k));
    return out.Commit() ? 0 : Failed;
}

int CWU_MainOOC::WriteMergeFileFromClouds(const std::vector<CObjPtCloud*>& clouds)
{
    // The total stands ahead of the records in the file, so it has to be known before the first
    // cloud is written. It is summed in 64 bits and held to the int32 range before the cast below.
    // The pointers must not be null.
    long long total = 0;
    for (const CObjPtCloud* cloud : clouds)
        total += cloud->GetNumPoints();
    if (total > INT32_MAX || WorkFolder().empty())
        return Failed;
    orvena::document::AtomicFileWriter out;
    if (!out.Open(WorkFile("merge")))
        return Failed;
    out.WriteInt32(static_cast<int32_t>(total));
    for (const CObjPtCloud* cloud : clouds)
        WritePointRecords(out, cloud->m_vPoints);
    // Returns the number of points written, so an empty list gives a file with count 0 and the
    // result 0, which is not a failure.
    return out.Commit() ? static_cast<int>(total) : Failed;
}

void CWU_MainOOC::KeepEveryThirdPoint(const CObjPtCloud& source, CObjPtCloud& output)
{
    // Keeps the points 0, 3, 6 and so on: 7 points leave 3, and a cloud of 1 or 2 points keeps its
    // first. Points already in the output stay.
    for (size_t j = 0; j < source.m_vPoints.size(); j += 3)
        output.AddPoint(source.m_vPoints[j]);
    output.ComputeBoundingBox();
}

int CWU_MainOOC::AveragePointsWeighted(const std::vector<CORVAPt*>& points, CORVAPt& result)
{
    CQRXTools tools;
    // Any nonzero result of the tools becomes Failed, so callers see just 0 or -1.
    return tools.AveragePointsWeighted(points, result) == 0 ? 0 : Failed;
}
