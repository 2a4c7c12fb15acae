/*
 * Checks byte by byte how CObjTriMesh writes and reads its binary records and .ois files. Expected
 * bytes are built by hand with Put32, PutI and PutF, or a mesh is saved to memory by SaveBytes and
 * read back through a CORVAFile; SameGeometry then compares the floats by their bits. Three record
 * generations have their own readers: ReadRecordWithAttributes for 3, Load for 2 and ReadRecord
 * for 1. The caller must pick the one that fits, since a record begins with its counts and carries
 * no generation number. Refused input must leave the mesh as it was.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
using Bytes = std::vector<uint8_t>;

// Save writes a generation 3 record, so the result can be compared with hand-built bytes or handed
// to CORVAFile::FromMemory. A failed save is recorded by the EXPECT and the buffer is still
// returned.
Bytes SaveBytes(CObjTriMesh& mesh)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_TRUE(mesh.Save(file));
    return file.MemoryBuffer();
}

// Lowest byte first whatever the byte order of the host: 0x00112233 is appended as 33 22 11 00.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI(Bytes& b, int32_t v) { Put32(b, static_cast<uint32_t>(v)); }
// Writes the bit pattern of the float, not its value converted to an integer: -1.0f is 0xBF800000
// and goes out as 00 00 80 BF.
void PutF(Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
// Needs at + 3 to lie inside b, as nothing is checked. The top byte is cast before its shift
// because a byte of 0x80 or more moved up by 24 does not fit the signed int it would be promoted
// to.
uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One triangle with distinctive values in every field.
CObjTriMesh OneTriangle()
{
    CObjTriMesh mesh;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = 1.5f + i;
        p.y = -2.25f * i;
        p.z = 0.125f;
        p.nx = 0.0f;
        // Negative zero here and the NaN in the triangle below are equal or unequal to other
        // values in ways that == hides, so they show whether a round trip keeps the bits.
        p.ny = -0.0f;
        p.nz = 1.0f;
        p.tag = 1000 * (i + 1);
        p.colour = 0x00112233u + static_cast<uint32_t>(i);
        mesh.AddVertex(p);
    }
    CORVAMeshTri tri(0, 1, 2);
    tri.nx = 0.5f;
    tri.ny = std::numeric_limits<float>::quiet_NaN();
    tri.nz = -0.75f;
    tri.tag = -7;
    mesh.m_vTriangles.push_back(tri);
    return mesh;
}

// The memcmp calls rely on x, y, z, nx, ny, nz lying next to each other in a point, and nx, ny, nz
// in a triangle. Comparing bits lets a NaN equal itself and tells -0.0 from 0.0. Boxes, lengths
// and other caches are not compared.
bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (std::memcmp(&p.x, &q.x, 6 * sizeof(float)) != 0 || p.tag != q.tag || p.colour != q.colour)
            return false;
    }
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (std::memcmp(&s.nx, &t.nx, 3 * sizeof(float)) != 0 || s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2 ||
            s.tag != t.tag)
            return false;
    }
    return true;
}

// Two zero counts and the two edge lengths, 4 bytes each; -1 stands for a length not computed yet,
// and the trailer is written even without any vertices.
TEST(CObjTriMeshRecords, EmptyMeshSavesSixteenBytes)
{
    CObjTriMesh mesh;
    const Bytes bytes = SaveBytes(mesh);
    Bytes expected;
    PutI(expected, 0);
    PutI(expected, 0);
    PutF(expected, -1.0f);
    PutF(expected, -1.0f);
    EXPECT_EQ(bytes, expected);
}

TEST(CObjTriMeshRecords, GenerationThreeLayoutPutsTheTagBeforeTheColour)
{
    CObjTriMesh mesh = OneTriangle();
    mesh.m_fAverageEdgeLength = 2.5f;
    const Bytes bytes = SaveBytes(mesh);
    // 8 bytes of counts, 3 vertices of 32, 1 triangle of 28 and 8 bytes of trailer give 8 + 96 +
    // 28 + 8 = 140. The triangle therefore starts at 104 and the two lengths at 132 and 136.
    ASSERT_EQ(bytes.size(), 140u);
    EXPECT_EQ(Get32(bytes, 0), 3u);
    EXPECT_EQ(Get32(bytes, 4), 1u);
    // Second vertex at 8 + 32: tag at +24, colour at +28.
    EXPECT_EQ(Get32(bytes, 8 + 32 + 24), 2000u);
    EXPECT_EQ(Get32(bytes, 8 + 32 + 28), 0x00112234u);
    EXPECT_EQ(Get32(bytes, 8 + 96 + 4), 1u);   // i1 of the triangle
    EXPECT_EQ(Get32(bytes, 8 + 96 + 24), static_cast<uint32_t>(-7));
    float average;
    std::memcpy(&average, &bytes[132], 4);
    EXPECT_EQ(average, 2.5f);
    float minimum;
    std::memcpy(&minimum, &bytes[136], 4);
    EXPECT_EQ(minimum, -1.0f);
}

TEST(CObjTriMeshRecords, GenerationThreeRoundTripsBitForBit)
{
    // Elements of a braced list are const, so each one is taken as a copy that can be given an
    // average length before saving.
    for (CObjTriMesh source : {OneTriangle(), MakeSphere(12, 16, 3.0f), CObjTriMesh()}) {
        source.ComputeAverageEdgeLength();
        const Bytes first = SaveBytes(source);
        CObjTriMesh read;
        CORVAFile in = CORVAFile::FromMemory(first);
        ASSERT_TRUE(read.ReadRecordWithAttributes(in));
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_TRUE(SameGeometry(source, read));
        EXPECT_EQ(read.m_fAverageEdgeLength, source.m_fAverageEdgeLength);
        // The minimum was never computed for the source, so its -1 marker must travel through the
        // file just as a real length does.
        EXPECT_EQ(read.m_fMinEdgeLength, -1.0f);
        // Saving what was read must give the same bytes again, which also covers fields that
        // SameGeometry does not look at.
        EXPECT_EQ(SaveBytes(read), first);
    }
}

TEST(CObjTriMeshRecords, OlderGenerationsFillDefaults)
{
    // Generation 2: tags but no colours, then the two edge lengths.
    Bytes gen2;
    // A vertex has 28 bytes here instead of 32, so the record is 8 + 3 * 28 + 28 + 8 = 128 bytes
    // long. Vertex i sits at (i, i * i, 0) with tag 10 + i, hence y = 4 and tag 12 for vertex 2
    // below.
    PutI(gen2, 3);
    PutI(gen2, 1);
    for (int i = 0; i < 3; ++i) {
        for (float f : {float(i), float(i * i), 0.0f, 0.0f, 0.0f, 1.0f})
            PutF(gen2, f);
        PutI(gen2, 10 + i);
    }
    for (int32_t v : {0, 1, 2})
        PutI(gen2, v);
    for (float f : {0.0f, 0.0f, 1.0f})
        PutF(gen2, f);
    PutI(gen2, 5);
    PutF(gen2, 1.25f);
    PutF(gen2, 0.5f);
    CObjTriMesh two;
    CORVAFile in2 = CORVAFile::FromMemory(gen2);
    ASSERT_TRUE(two.Load(in2));
    ASSERT_EQ(two.GetNumPoints(), 3);
    EXPECT_EQ(two.m_vPoints[2].tag, 12);
    EXPECT_EQ(two.m_vPoints[2].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(two.m_vPoints[2].y, 4.0f);
    EXPECT_EQ(two.m_vTriangles[0].tag, 5);
    EXPECT_EQ(two.m_fAverageEdgeLength, 1.25f);
    EXPECT_EQ(two.m_fMinEdgeLength, 0.5f);

    // Generation 1: no tags, colours or trailer; the caches stay.
    Bytes gen1;
    // Without tags and colours a vertex and a triangle take 24 bytes each, and the record ends
    // after the last triangle: 8 + 72 + 24 = 104 bytes.
    PutI(gen1, 3);
    PutI(gen1, 1);
    for (int i = 0; i < 3; ++i)
        for (float f : {float(i), 1.0f, 2.0f, 0.0f, 1.0f, 0.0f})
            PutF(gen1, f);
    for (int32_t v : {2, 1, 0})
        PutI(gen1, v);
    for (float f : {0.0f, -1.0f, 0.0f})
        PutF(gen1, f);
    CObjTriMesh one;
    // A value the record cannot supply: finding 7 afterwards shows that the reader left the cached
    // length alone instead of resetting it.
    one.m_fAverageEdgeLength = 7.0f;
    CORVAFile in1 = CORVAFile::FromMemory(gen1);
    ASSERT_TRUE(one.ReadRecord(in1));
    EXPECT_EQ(in1.BytesLeft(), 0u);
    EXPECT_EQ(one.m_vPoints[1].tag, 0);
    EXPECT_EQ(one.m_vPoints[1].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(one.m_vTriangles[0].i0, 2);
    EXPECT_EQ(one.m_vTriangles[0].ny, -1.0f);
    EXPECT_EQ(one.m_vTriangles[0].tag, 0);
    EXPECT_EQ(one.m_fAverageEdgeLength, 7.0f);
}

TEST(CObjTriMeshRecords, UncomputedLengthsComeBackUncomputed)
{
    CObjTriMesh source = MakeCube();
    CObjTriMesh read;
    CORVAFile in = CORVAFile::FromMemory(SaveBytes(source));
    ASSERT_TRUE(read.ReadRecordWithAttributes(in));
    EXPECT_EQ(read.m_fAverageEdgeLength, -1.0f);
    // The -1 that was read is a request to compute on demand. Each cube triangle has two sides of
    // length 1 and a diagonal of about 1.414, so the average is about 1.138.
    EXPECT_GT(read.GetAverageEdgeLength(), 1.0f);
}

TEST(CObjTriMeshRecords, RecordsFollowEachOtherAndReadersAppend)
{
    CObjTriMesh a = MakeTetrahedron(), b = MakeCube();
    CORVAFile out = CORVAFile::MemoryWriter();
    a.Save(out);
    b.Save(out);
    // A marker behind the second record: it is read correctly only if each reader stops exactly at
    // the end of its own record.
    out.WriteInt32(99);
    CORVAFile in = CORVAFile::FromMemory(out.MemoryBuffer());
    CObjTriMesh first, second;
    ASSERT_TRUE(first.ReadRecordWithAttributes(in));
    ASSERT_TRUE(second.ReadRecordWithAttributes(in));
    int32_t marker = 0;
    ASSERT_TRUE(in.ReadInt32(marker));
    EXPECT_EQ(marker, 99);
    EXPECT_TRUE(SameGeometry(first, a));
    EXPECT_TRUE(SameGeometry(second, b));

    // The cube is read into a mesh that already holds the tetrahedron, giving 4 + 8 points and 4 +
    // 12 triangles. Record readers append; a caller who wants replacement must empty the mesh
    // first.
    CObjTriMesh both = MakeTetrahedron();
    CORVAFile again = CORVAFile::FromMemory(SaveBytes(b));
    ASSERT_TRUE(both.ReadRecordWithAttributes(again));
    EXPECT_EQ(both.GetNumPoints(), 12);
    EXPECT_EQ(both.GetNumTriangles(), 16);
}

struct CorruptCase {
    const char* name;
    // Changes a copy of a good record in place and may also shorten it.
    std::function<void(Bytes&)> damage;
};

// Every damaged record is refused; the mesh keeps exactly what it had and
// the file position does not move.
TEST(CObjTriMeshRecords, CorruptRecordsAreRefusedWithoutPartialResults)
{
    CObjTriMesh cube = MakeCube();
    const Bytes good = SaveBytes(cube);
    // Start of the triangles in the cube's record: 8 bytes of counts and 8 vertices of 32 give
    // 264. With 12 triangles of 28 and the trailer, the whole record has 608 bytes.
    const size_t triangles = 8 + 32 * 8;
    // Offsets follow the generation 3 layout. Nine vertices would need 640 bytes of the 608
    // present; the cut at triangles + 30 falls two bytes into triangle 1; the corner cases change
    // i1 of triangle 5 to 8, one past the last vertex, and i2 of triangle 11 to -1.
    const std::vector<CorruptCase> cases = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"only the vertex count", [](Bytes& b) { b.resize(4); }},
        {"cut inside the vertices", [](Bytes& b) { b.resize(100); }},
        {"cut inside the triangles", [triangles](Bytes& b) { b.resize(triangles + 30); }},
        {"cut inside the trailer", [](Bytes& b) { b.resize(b.size() - 2); }},
        {"negative vertex count", [](Bytes& b) { b[3] = 0x80; }},
        {"negative triangle count", [](Bytes& b) { b[7] = 0xFF; }},
        {"vertex count beyond the file", [](Bytes& b) { b[0] = 9; }},
        {"huge counts",
         [](Bytes& b) {
             // Both counts become 0x7FFFFFFF, the largest positive int32. A size worked out in 32
             // bits would wrap round, so this shows that the length check holds for such counts
             // too.
             std::fill(b.begin(), b.begin() + 3, 0xFF);
             b[3] = 0x7F;
             std::fill(b.begin() + 4, b.begin() + 7, 0xFF);
             b[7] = 0x7F;
         }},
        {"corner index = vertex count", [triangles](Bytes& b) { b[triangles + 28 * 5 + 4] = 8; }},
        {"negative corner index", [triangles](Bytes& b) { std::fill_n(b.begin() + triangles + 28 * 11 + 8, 4, 0xFF); }},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        // Four bytes in front make the record start at 4, so a reader that went back to the start
        // of the file, and not to where it began, would be noticed.
        Bytes prefixed = {1, 2, 3, 4};
        prefixed.insert(prefixed.end(), damaged.begin(), damaged.end());
        for (int generation : {3, 2, 1}) {
            CObjTriMesh mesh = MakeTetrahedron();
            mesh.m_fAverageEdgeLength = 0.75f;
            // The tetrahedron and its length of 0.75 are the state that has to survive; the copy
            // is taken before the reader touches the mesh.
            const CObjTriMesh before = mesh;
            CORVAFile in = CORVAFile::FromMemory(prefixed);
            ASSERT_TRUE(in.Skip(4));
            const bool ok = generation == 3 ? mesh.ReadRecordWithAttributes(in)
                                            : (generation == 2 ? mesh.Load(in) : mesh.ReadRecord(in));
            // Generation 1 reads fewer bytes; only refusals are compared.
            if (generation == 3 || !ok) {
                EXPECT_FALSE(ok) << "generation " << generation;
                EXPECT_TRUE(SameGeometry(mesh, before));
                EXPECT_EQ(mesh.m_fAverageEdgeLength, 0.75f);
                EXPECT_EQ(in.GetPosition(), 4u);
            }
        }
    }
}

TEST(CObjTriMeshRecords, OisFileLayout)
{
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orvena_ois_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    CObjTriMesh mesh = OneTriangle();
    const std::filesystem::path path = dir / "one.ois";
    ASSERT_TRUE(mesh.SaveOIS(path.string()));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator stop this line from being parsed as the
    // declaration of a function.
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The .ois layout holds positions and corner indices without normals, tags, colours or
    // trailer: 8 + 3 * 12 + 12 = 56 bytes. The x of vertex 1 is therefore at 20 and i2 of the
    // triangle at 52.
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(Get32(bytes, 0), 3u);
    EXPECT_EQ(Get32(bytes, 4), 1u);
    float x;
    std::memcpy(&x, &bytes[8 + 12], 4);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(Get32(bytes, 8 + 36 + 8), 2u);

    // A second save truncates; an impossible path writes nothing.
    CObjTriMesh empty;
    // The file held 56 bytes before; a size of 8, the two zero counts, shows that nothing of the
    // old content is left behind.
    ASSERT_TRUE(empty.SaveOIS(path.string()));
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    EXPECT_FALSE(mesh.SaveOIS((dir / "missing" / "x.ois").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

// A scratch folder of the test, removed with it.
struct ScratchDir {
    std::filesystem::path dir;
    explicit ScratchDir(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir);
    }
    // Runs on early returns too, so a failing ASSERT leaves no folder behind.
    ~ScratchDir() { std::filesystem::remove_all(dir); }
};

// Replaces any earlier content, so one path can serve for several contents in turn. The stream is
// flushed and closed when the function returns, before a reader opens the file.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, not an error, so callers check the size or
// compare the content.
Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(CObjTriMeshRecords, OisFileLoadsWithDefaultsNormalsAdjacencyAndBox)
{
    ScratchDir scratch("orvena_ois_load");
    CObjTriMesh source = MakeSphere(5, 7, 3.0f);
    for (CORVAPt& p : source.m_vPoints) {
        // Tags and colours that differ from the defaults, so that the values found after loading
        // must come from LoadOIS and not from the source mesh.
        p.tag = 5;
        p.colour = 0x00010203u;
    }
    const std::filesystem::path path = scratch.dir / "sphere.ois";
    ASSERT_TRUE(source.SaveOIS(path.string()));

    // The mesh is replaced, not appended to.
    CObjTriMesh mesh = MakeCube();
    // A mark on the old cube: if a triangle of it survived the load, its tag or the counts below
    // would give it away.
    mesh.m_vTriangles[0].tag = 9;
    ASSERT_TRUE(mesh.LoadOIS(path.string()));
    ASSERT_EQ(mesh.GetNumPoints(), source.GetNumPoints());
    ASSERT_EQ(mesh.GetNumTriangles(), source.GetNumTriangles());
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CORVAPt &p = mesh.m_vPoints[i], &q = source.m_vPoints[i];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.z, q.z);
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        // Normals are recomputed the way UpdateNormals computes them.
        EXPECT_EQ(p.nx, q.nx);
        EXPECT_EQ(p.ny, q.ny);
        EXPECT_EQ(p.nz, q.nz);
    }
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri &a = mesh.m_vTriangles[t], &b = source.m_vTriangles[t];
        EXPECT_EQ(std::tie(a.i0, a.i1, a.i2, a.tag), std::tie(b.i0, b.i1, b.i2, b.tag));
        EXPECT_EQ(a.nz, b.nz);
    }
    // Loading has to leave the adjacency built. On a closed surface each of the three edges of a
    // triangle has a neighbour, so a null one would mean an incomplete table.
    ASSERT_NE(mesh.GetMeshEdges(), nullptr);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            ASSERT_NE(mesh.GetMeshEdges()->GetNeighbour(t, k), nullptr) << "the sphere is closed";
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[4], -3.0f);
    EXPECT_FLOAT_EQ(box[5], 3.0f);
}

TEST(CObjTriMeshRecords, OisFileIsAskedForWhenThePathIsEmpty)
{
    ScratchDir scratch("orvena_ois_dialog");
    const std::filesystem::path path = scratch.dir / "strip.ois";
    ASSERT_TRUE(MakeStrip(2).SaveOIS(path.string()));

    orvena::platform::testing::TestServices services;
    // Queues the answer to the file dialog that LoadOIS opens for an empty path, so no real dialog
    // is needed. The request is examined afterwards for its title and its single filter.
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    CObjTriMesh mesh;
    ASSERT_TRUE(mesh.LoadOIS(""));
    EXPECT_EQ(mesh.GetNumTriangles(), 4);
    ASSERT_EQ(services.ui.FileDialogs().size(), 1u);
    const auto& request = services.ui.FileDialogs()[0];
    EXPECT_EQ(request.title, "Import OIS");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].first, "OIS-File (*.ois)");
    EXPECT_EQ(request.filters[0].second, "*.ois");

    // Cancel leaves the mesh as it was.
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    EXPECT_FALSE(mesh.LoadOIS(""));
    EXPECT_EQ(mesh.GetNumTriangles(), 4);
    EXPECT_TRUE(services.ui.FileDialogsDone());
}

TEST(CObjTriMeshRecords, DamagedOisFilesAreRefusedAndLeaveTheMeshAlone)
{
    ScratchDir scratch("orvena_ois_bad");
    const std::filesystem::path good = scratch.dir / "good.ois";
    ASSERT_TRUE(OneTriangle().SaveOIS(good.string()));
    const Bytes bytes = ReadFile(good);
    ASSERT_EQ(bytes.size(), 56u);

    std::vector<std::pair<std::string, Bytes>> damaged;
    // The good file has 56 bytes: nothing at all, one count only, one byte short of both counts,
    // inside vertex 1, and one byte short of the end.
    for (size_t cut : {0u, 4u, 7u, 30u, 55u})
        damaged.emplace_back("cut at " + std::to_string(cut), Bytes(bytes.begin(), bytes.begin() + cut));
    Bytes index = bytes;
    index[8 + 36 + 4] = 3;   // corner 1 names vertex 3 of 3
    damaged.emplace_back("corner outside", index);
    Bytes negative = bytes;
    negative[3] = 0xFF;   // N < 0
    damaged.emplace_back("negative count", negative);
    Bytes huge = bytes;
    // The count becomes 0x7F000001, still positive, so a test of the sign alone would let it pass.
    // At 12 bytes per triangle the needed size also exceeds 32 bits.
    huge[7] = 0x7F;   // M far beyond the file
    damaged.emplace_back("huge count", huge);

    for (const auto& [what, content] : damaged) {
        const std::filesystem::path path = scratch.dir / "bad.ois";
        WriteFile(path, content);
        CObjTriMesh mesh = MakeTetrahedron();
        EXPECT_FALSE(mesh.LoadOIS(path.string())) << what;
        EXPECT_EQ(mesh.GetNumPoints(), 4) << what;
        EXPECT_EQ(mesh.GetNumTriangles(), 4) << what;
    }
    CObjTriMesh mesh = MakeTetrahedron();
    EXPECT_FALSE(mesh.LoadOIS((scratch.dir / "missing.ois").string()));
    EXPECT_EQ(mesh.GetNumTriangles(), 4);
}

TEST(CObjTriMeshRecords, RecordFilesHoldOneRecordAlone)
{
    ScratchDir scratch("orvena_mesh_file");
    CObjTriMesh mesh = OneTriangle();
    // Gives the average a real value before saving, so the file comparison covers a computed
    // length beside the uncomputed minimum.
    mesh.ComputeAverageEdgeLength();
    const std::filesystem::path path = scratch.dir / "one.rec";
    ASSERT_TRUE(mesh.SaveToFile(path.string()));
    EXPECT_EQ(ReadFile(path), SaveBytes(mesh)) << "a generation 3 record and nothing else";
    EXPECT_FALSE(mesh.SaveToFile((scratch.dir / "missing" / "x.rec").string()));

    // LoadFromFile reads a generation 2 record into an emptied mesh.
    Bytes gen2;
    // The corners are (0, 0, 0), (1, 0, 0) and (0, 1, 0), with tags from 10 to 12.
    PutI(gen2, 3);
    PutI(gen2, 1);
    for (int i = 0; i < 3; ++i) {
        for (float f : {float(i == 1), float(i == 2), 0.0f, 0.0f, 0.0f, 1.0f})
            PutF(gen2, f);
        PutI(gen2, 10 + i);
    }
    for (int32_t v : {0, 1, 2})
        PutI(gen2, v);
    for (float f : {0.0f, 0.0f, 1.0f})
        PutF(gen2, f);
    PutI(gen2, 4);
    PutF(gen2, 1.25f);
    PutF(gen2, 0.5f);
    const std::filesystem::path gen2Path = scratch.dir / "gen2.rec";
    WriteFile(gen2Path, gen2);
    CObjTriMesh back = MakeCube();
    ASSERT_TRUE(back.LoadFromFile(gen2Path.string()));
    ASSERT_EQ(back.GetNumPoints(), 3);
    ASSERT_EQ(back.GetNumTriangles(), 1);
    EXPECT_EQ(back.m_vPoints[2].tag, 12);
    EXPECT_EQ(back.m_vPoints[2].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(back.m_vTriangles[0].tag, 4);
    // The stored lengths are returned, not recomputed ones: the triangle itself would give an
    // average of about 1.138 and a minimum of 1.
    EXPECT_EQ(back.GetAverageEdgeLength(), 1.25f);
    EXPECT_EQ(back.GetMinEdgeLength(), 0.5f);
    EXPECT_FALSE(back.LoadFromFile((scratch.dir / "missing.rec").string()));
}

}   // namespace
