// The mesh's own records in workspace files (three generations) and the OIS
// exchange file. All little-endian, counts as int32 before their elements.
//
// Generation 3 (Save / ReadRecordWithAttributes): N, M; per vertex x y z nx ny
// nz (float32), tag (int32), colour (uint32); per triangle i0 i1 i2 (int32),
// nx ny nz (float32), tag (int32); then average and minimum edge length.
// Generation 2 (Load): as 3 without the vertex colour. Generation 1
// (ReadRecord): vertices x..nz, triangles i0..nz, no tags, no trailer.
// OIS (SaveOIS / LoadOIS): N, M; x y z per vertex; i0 i1 i2 per triangle.

#include <bit>
#include <cstring>
#include <filesystem>

#include "objects/CObjTriMesh.h"
#include "platform/Services.h"

static_assert(std::endian::native == std::endian::little, "records are decoded as little-endian memory");

namespace {

struct RecordLayout {
    size_t vertexBytes;
    size_t triangleBytes;
    size_t trailerBytes;
    bool vertexTags;
    bool vertexColours;
    bool triangleTags;
};

constexpr RecordLayout LayoutOf(int generation)
{
    switch (generation) {
    case 1:
        return {24, 24, 0, false, false, false};
    case 2:
        return {28, 28, 8, true, false, true};
    default:
        return {32, 28, 8, true, true, true};
    }
}

template <typename T>
inline T Take(const uint8_t*& p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

template <typename T>
inline void Put(uint8_t*& p, T value)
{
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

}   // namespace

// The whole record is checked against the bytes left and decoded into local
// vectors first, so a short or corrupt record leaves the mesh and the file
// position as they were.
bool CObjTriMesh::ReadMeshRecord(CORVAFile& file, int generation)
{
    const RecordLayout layout = LayoutOf(generation);
    const uint64_t startPosition = file.GetPosition();
    auto fail = [&]() {
        file.Seek(static_cast<int64_t>(startPosition), CORVAFile::begin);
        return false;
    };

    int32_t nPoints = 0, nTriangles = 0;
    if (!file.ReadInt32(nPoints) || !file.ReadInt32(nTriangles) || nPoints < 0 || nTriangles < 0)
        return fail();
    const uint64_t bytes = static_cast<uint64_t>(nPoints) * layout.vertexBytes +
                           static_cast<uint64_t>(nTriangles) * layout.triangleBytes + layout.trailerBytes;
    if (bytes > file.BytesLeft())
        return fail();

    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    if (!buffer.empty() && !file.ReadExact(buffer.data(), buffer.size()))
        return fail();
    const uint8_t* p = buffer.data();

    std::vector<CORVAPt> points(static_cast<size_t>(nPoints));
    for (CORVAPt& pt : points) {
        pt.x = Take<float>(p);
        pt.y = Take<float>(p);
        pt.z = Take<float>(p);
        pt.nx = Take<float>(p);
        pt.ny = Take<float>(p);
        pt.nz = Take<float>(p);
        if (layout.vertexTags)
            pt.tag = Take<int32_t>(p);
        if (layout.vertexColours)
            pt.colour = Take<uint32_t>(p);
    }
    std::vector<CORVAMeshTri> triangles(static_cast<size_t>(nTriangles));
    for (CORVAMeshTri& tri : triangles) {
        tri.i0 = Take<int32_t>(p);
        tri.i1 = Take<int32_t>(p);
        tri.i2 = Take<int32_t>(p);
        tri.nx = Take<float>(p);
        tri.ny = Take<float>(p);
        tri.nz = Take<float>(p);
        if (layout.triangleTags)
            tri.tag = Take<int32_t>(p);
        // A record's corners index its own points.
        if (tri.i0 < 0 || tri.i0 >= nPoints || tri.i1 < 0 || tri.i1 >= nPoints || tri.i2 < 0 || tri.i2 >= nPoints)
            return fail();
    }

    ReserveTrianglesAndPoints(static_cast<int>(m_vTriangles.size()) + nTriangles,
                              static_cast<int>(m_vPoints.size()) + nPoints);
    m_vPoints.insert(m_vPoints.end(), points.begin(), points.end());
    m_vTriangles.insert(m_vTriangles.end(), triangles.begin(), triangles.end());
    if (layout.trailerBytes) {
        m_fAverageEdgeLength = Take<float>(p);
        m_fMinEdgeLength = Take<float>(p);
    }
    return true;
}

bool CObjTriMesh::Load(CORVAFile& file) { return ReadMeshRecord(file, 2); }

bool CObjTriMesh::ReadRecordWithAttributes(CORVAFile& file) { return ReadMeshRecord(file, 3); }

bool CObjTriMesh::ReadRecord(CORVAFile& file) { return ReadMeshRecord(file, 1); }

bool CObjTriMesh::Save(CORVAFile& file)
{
    const RecordLayout layout = LayoutOf(3);
    const size_t bytes = 8 + m_vPoints.size() * layout.vertexBytes + m_vTriangles.size() * layout.triangleBytes +
                         layout.trailerBytes;
    std::vector<uint8_t> buffer(bytes);
    uint8_t* p = buffer.data();
    Put<int32_t>(p, static_cast<int32_t>(m_vPoints.size()));
    Put<int32_t>(p, static_cast<int32_t>(m_vTriangles.size()));
    for (const CORVAPt& pt : m_vPoints) {
        Put(p, pt.x);
        Put(p, pt.y);
        Put(p, pt.z);
        Put(p, pt.nx);
        Put(p, pt.ny);
        Put(p, pt.nz);
        // The tag precedes the colour on disk, unlike in memory.
        Put(p, pt.tag);
        Put(p, pt.colour);
    }
    for (const CORVAMeshTri& tri : m_vTriangles) {
        Put(p, tri.i0);
        Put(p, tri.i1);
        Put(p, tri.i2);
        Put(p, tri.nx);
        Put(p, tri.ny);
        Put(p, tri.nz);
        Put(p, tri.tag);
    }
    Put(p, m_fAverageEdgeLength);
    Put(p, m_fMinEdgeLength);
    file.Write(buffer.data(), buffer.size());
    return true;
}

bool CObjTriMesh::SaveOIS(const std::string& path) const
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeWrite | CORVAFile::modeCreate))
        return false;
    std::vector<uint8_t> buffer(8 + 12 * m_vPoints.size() + 12 * m_vTriangles.size());
    uint8_t* p = buffer.data();
    Put<int32_t>(p, static_cast<int32_t>(m_vPoints.size()));
    Put<int32_t>(p, static_cast<int32_t>(m_vTriangles.size()));
    for (const CORVAPt& pt : m_vPoints) {
        Put(p, pt.x);
        Put(p, pt.y);
        Put(p, pt.z);
    }
    for (const CORVAMeshTri& tri : m_vTriangles) {
        Put(p, tri.i0);
        Put(p, tri.i1);
        Put(p, tri.i2);
    }
    try {
        file.Write(buffer.data(), buffer.size());
        file.Flush();
        file.Close();
    } catch (const CORVAFileException&) {
        return false;
    }
    return true;
}

// OIS: N, M; x y z per vertex; i0 i1 i2 per triangle; nothing else. The
// file is checked as a whole before the mesh is touched.
bool CObjTriMesh::LoadOIS(const std::string& path)
{
    std::filesystem::path file = path;
    if (path.empty()) {
        orvena::platform::FileDialogRequest request;
        request.title = "Import OIS";
        request.filters = {{"OIS-File (*.ois)", "*.ois"}};
        request.defaultExtension = "ois";
        std::vector<std::filesystem::path> chosen;
        if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
            return false;
        file = chosen.front();
    }
    CORVAFile in;
    if (!in.Open(file, CORVAFile::modeRead))
        return false;
    int32_t nPoints = 0, nTriangles = 0;
    if (!in.ReadInt32(nPoints) || !in.ReadInt32(nTriangles) || nPoints < 0 || nTriangles < 0)
        return false;
    const uint64_t bytes = 12 * static_cast<uint64_t>(nPoints) + 12 * static_cast<uint64_t>(nTriangles);
    if (bytes > in.BytesLeft())
        return false;
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    if (!buffer.empty() && !in.ReadExact(buffer.data(), buffer.size()))
        return false;
    const uint8_t* p = buffer.data();
    std::vector<CORVAPt> points(static_cast<size_t>(nPoints));
    for (CORVAPt& pt : points) {
        pt.x = Take<float>(p);
        pt.y = Take<float>(p);
        pt.z = Take<float>(p);
    }
    std::vector<CORVAMeshTri> triangles(static_cast<size_t>(nTriangles));
    for (CORVAMeshTri& tri : triangles) {
        tri.i0 = Take<int32_t>(p);
        tri.i1 = Take<int32_t>(p);
        tri.i2 = Take<int32_t>(p);
        if (tri.i0 < 0 || tri.i0 >= nPoints || tri.i1 < 0 || tri.i1 >= nPoints || tri.i2 < 0 || tri.i2 >= nPoints)
            return false;
    }

    Clear();
    m_vPoints = std::move(points);
    m_vTriangles = std::move(triangles);
    EnsureMeshEdges();
    ComputeTriangleNormals();
    ComputeVertexNormals();
    ComputeBoundingBox();
    return true;
}

bool CObjTriMesh::SaveToFile(const std::string& path)
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeWrite | CORVAFile::modeCreate))
        return false;
    try {
        Save(file);
        file.Close();
    } catch (const CORVAFileException&) {
        return false;
    }
    return true;
}

bool CObjTriMesh::LoadFromFile(const std::string& path)
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeRead))
        return false;
    Clear();
    return Load(file);
}
