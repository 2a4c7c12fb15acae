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

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
using Bytes = std::vector<uint8_t>;

Bytes SaveBytes(CObjTriMesh& mesh)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_TRUE(mesh.Save(file));
    return file.MemoryBuffer();
}

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI(Bytes& b, int32_t v) { Put32(b, static_cast<uint32_t>(v)); }
void PutF(Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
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
    ASSERT_EQ(bytes.size(), 140u);
    EXPECT_EQ(Get32(bytes, 0), 3u);
    EXPECT_EQ(Get32(bytes, 4), 1u);
    // Second vertex at 8 + 32: tag at +24, colour at +28.
    EXPECT_EQ(Get32(bytes, 8 + 32 + 24), 2000u);
    EXPECT_EQ(Get32(bytes, 8 + 32 + 28), 0x00112234u);
    EXPECT_EQ(Get32(bytes, 8 + 96 + 4), 1u);     // i1 of the triangle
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
    for (CObjTriMesh source : {OneTriangle(), MakeSphere(12, 16, 3.0f), CObjTriMesh()}) {
        source.ComputeAverageEdgeLength();
        const Bytes first = SaveBytes(source);
        CObjTriMesh read;
        CORVAFile in = CORVAFile::FromMemory(first);
        ASSERT_TRUE(read.ReadRecordWithAttributes(in));
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_TRUE(SameGeometry(source, read));
        EXPECT_EQ(read.m_fAverageEdgeLength, source.m_fAverageEdgeLength);
        EXPECT_EQ(read.m_fMinEdgeLength, -1.0f);
        EXPECT_EQ(SaveBytes(read), first);
    }
}

TEST(CObjTriMeshRecords, OlderGenerationsFillDefaults)
{
    // Generation 2: tags but no colours, then the two edge lengths.
    Bytes gen2;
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
    EXPECT_GT(read.GetAverageEdgeLength(), 1.0f);
}

TEST(CObjTriMeshRecords, RecordsFollowEachOtherAndReadersAppend)
{
    CObjTriMesh a = MakeTetrahedron(), b = MakeCube();
    CORVAFile out = CORVAFile::MemoryWriter();
    a.Save(out);
    b.Save(out);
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

    CObjTriMesh both = MakeTetrahedron();
    CORVAFile again = CORVAFile::FromMemory(SaveBytes(b));
    ASSERT_TRUE(both.ReadRecordWithAttributes(again));
    EXPECT_EQ(both.GetNumPoints(), 12);
    EXPECT_EQ(both.GetNumTriangles(), 16);
}

struct CorruptCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

// Every damaged record is refused; the mesh keeps exactly what it had and
// the file position does not move.
TEST(CObjTriMeshRecords, CorruptRecordsAreRefusedWithoutPartialResults)
{
    CObjTriMesh cube = MakeCube();
    const Bytes good = SaveBytes(cube);
    const size_t triangles = 8 + 32 * 8;
    const std::vector<CorruptCase> cases = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"only the vertex count", [](Bytes& b) { b.resize(4); }},
        {"cut inside the vertices", [](Bytes& b) { b.resize(100); }},
        {"cut inside the triangles", [triangles](Bytes& b) { b.resize(triangles + 30); }},
        {"cut inside the trailer", [](Bytes& b) { b.resize(b.size() - 2); }},
        {"negative vertex count", [](Bytes& b) { b[3] = 0x80; }},
        {"negative triangle count", [](Bytes& b) { b[7] = 0xFF; }},
        {"vertex count beyond the file", [](Bytes& b) { b[0] = 9; }},
        {"huge counts", [](Bytes& b) {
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
        Bytes prefixed = {1, 2, 3, 4};
        prefixed.insert(prefixed.end(), damaged.begin(), damaged.end());
        for (int generation : {3, 2, 1}) {
            CObjTriMesh mesh = MakeTetrahedron();
            mesh.m_fAverageEdgeLength = 0.75f;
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
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvena_ois_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    CObjTriMesh mesh = OneTriangle();
    const std::filesystem::path path = dir / "one.ois";
    ASSERT_TRUE(mesh.SaveOIS(path.string()));
    std::ifstream file(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(Get32(bytes, 0), 3u);
    EXPECT_EQ(Get32(bytes, 4), 1u);
    float x;
    std::memcpy(&x, &bytes[8 + 12], 4);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(Get32(bytes, 8 + 36 + 8), 2u);

    // A second save truncates; an impossible path writes nothing.
    CObjTriMesh empty;
    ASSERT_TRUE(empty.SaveOIS(path.string()));
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    EXPECT_FALSE(mesh.SaveOIS((dir / "missing" / "x.ois").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

}   // namespace
