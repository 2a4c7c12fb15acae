/*
 * Checks that a record which packs a tool's numbers, point clouds and meshes into a byte buffer,
 * tagged with a type and a version, gives them back unchanged. Most tests build small fixtures,
 * store them, compare the buffer size with a sum worked out by hand, then load into fresh or
 * prefilled targets and compare. Older versions are assembled byte by byte or cut out of current
 * buffers, since storing writes the current layout. Two conventions run through the tests: a load
 * returns 0 or refuses with -1 and leaves its targets alone, and a null source is written as an
 * empty part while a null target is read past.
 */
#include "objects/ObjectParamRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using Record = ObjectParamRecord;

// The normal is not set here, so it stays as the CORVAPt constructor leaves it; FillCloud assigns
// nx and nz itself.
CORVAPt Pt(float x, float y, float z, int32_t tag = 0, uint32_t colour = CORVAPt::DefaultColour)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    p.colour = colour;
    return p;
}

// A small cloud with normals, tags and non-default colours.
void FillCloud(CObjPtCloud& cloud, int n, float offset = 0.0f)
{
    cloud.Clear();
    for (int i = 0; i < n; ++i) {
        // Coordinates, tag and nx all depend on i, so swapped or shifted points show up. Point 2
        // with offset 10 is (12, 4, -2) with tag 102 and nx 1.
        CORVAPt p = Pt(offset + i, 2.0f * i, -1.0f * i, 100 + i, 0x00112233u);
        p.nz = 1.0f;
        p.nx = 0.5f * i;
        cloud.AddPoint(p);
    }
    // Any value other than -1 would do, because -1 is what an empty cloud record loads; this one
    // is 131075.
    cloud.m_nScanGridSize = (2 << 16) | 3;
}

// A tetrahedron with coloured, tagged vertices.
void FillMesh(CObjTriMesh& mesh, float scale = 1.0f)
{
    mesh.Clear();
    mesh.m_vPoints = {Pt(0, 0, 0, 1, 0x00FF0000u), Pt(scale, 0, 0, 2, 0x0000FF00u), Pt(0, scale, 0, 3, 0x000000FFu),
                      Pt(0, 0, scale, 4, 0x00ABCDEFu)};
    // The four faces form a closed surface, each wound so that its right-hand normal points
    // outward. For example {0, 2, 1} lies in the plane z = 0 and faces down.
    const int32_t tris[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (int t = 0; t < 4; ++t) {
        CORVAMeshTri tri(tris[t][0], tris[t][1], tris[t][2]);
        tri.tag = 10 + t;
        mesh.m_vTriangles.push_back(tri);
    }
    mesh.m_nScanGridSize = 77;
    // Normals and box are derived from points and triangles, so both calls come after the lists
    // are filled. The round-trip tests compare these values with what a load recomputes.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

// Compares with exact equality, since stored floats come back bit for bit. Colours are left to the
// callers because they survive in one mesh layout and not in the other.
void ExpectSameMeshGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    // The counts are asserted before the loops index b with a's range. A failed ASSERT leaves this
    // helper but not the calling test, which goes on with its next statement.
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        EXPECT_EQ(a.m_vPoints[i].x, b.m_vPoints[i].x);
        EXPECT_EQ(a.m_vPoints[i].z, b.m_vPoints[i].z);
        EXPECT_EQ(a.m_vPoints[i].tag, b.m_vPoints[i].tag);
    }
    for (int t = 0; t < a.GetNumTriangles(); ++t) {
        EXPECT_EQ(a.m_vTriangles[t].i1, b.m_vTriangles[t].i1);
        EXPECT_EQ(a.m_vTriangles[t].tag, b.m_vTriangles[t].tag);
    }
    EXPECT_EQ(a.m_nScanGridSize, b.m_nScanGridSize);
}

TEST(ObjectParamRecord, ImplantLocationIsSixtyFourBytesAndRefusedByOtherReaders)
{
    // The 64 bytes are four ints (16), six floats (24), one int at 40, four floats from 44 and one
    // int at 60.
    Record r;
    const int32_t sel[4] = {3, 1, 4, 1};
    const float pts[6] = {1.5f, -2.5f, 3.25f, 0.0f, 0.0f, 1.0f};
    const float f[4] = {4.1f, 3.5f, 12.0f, -0.25f};
    r.StoreImplantLocation(sel, pts, 36, f, -7);
    EXPECT_EQ(r.m_nType, Record::typeImplantLocation);
    EXPECT_EQ(r.m_nVersion, 1);
    ASSERT_EQ(r.m_Bytes.size(), 64u);
    // Copied out with memcpy because the buffer is a byte vector, which should not be read through
    // an int pointer.
    int32_t at40, at60;
    std::memcpy(&at40, &r.m_Bytes[40], 4);
    std::memcpy(&at60, &r.m_Bytes[60], 4);
    EXPECT_EQ(at40, 36);
    EXPECT_EQ(at60, -7);

    int32_t sel2[4];
    float pts2[6], f2[4];
    int32_t v1 = 0, v2 = 0;
    ASSERT_EQ(r.LoadImplantLocation(sel2, pts2, v1, f2, v2), 0);
    EXPECT_EQ(0, std::memcmp(sel2, sel, sizeof sel));
    EXPECT_EQ(0, std::memcmp(pts2, pts, sizeof pts));
    EXPECT_EQ(0, std::memcmp(f2, f, sizeof f));
    EXPECT_EQ(v1, 36);
    EXPECT_EQ(v2, -7);
    // Storing the loaded values again and comparing whole buffers covers each byte, including any
    // the field checks above do not name.
    Record again;
    again.StoreImplantLocation(sel2, pts2, v1, f2, v2);
    EXPECT_EQ(again.m_Bytes, r.m_Bytes);

    // Another tool's reader leaves everything alone.
    float cf[3] = {9, 9, 9};
    int32_t ci[5] = {9, 9, 9, 9, 9};
    CObjTriMesh mesh;
    FillMesh(mesh);
    // The refusal rests on the record's type, and it has to come before anything is written: the
    // nines and the four triangles must survive.
    EXPECT_EQ(r.LoadClasp(cf, ci, nullptr, nullptr, &mesh), -1);
    EXPECT_EQ(cf[0], 9.0f);
    EXPECT_EQ(ci[4], 9);
    EXPECT_EQ(mesh.GetNumTriangles(), 4);

    // So does an empty record.
    Record empty;
    EXPECT_EQ(empty.LoadImplantLocation(sel2, pts2, v1, f2, v2), -1);
}

// A clasp record of version 1 as the old tool wrote it: first float, third
// float, five ints, three empty clouds, empty float list, empty mesh.
Record OldClasp(float first, float third, int32_t mode)
{
    // The fields are set directly because StoreClasp writes version 2. The buffer comes to 68
    // bytes: 28 of header, 24 for the clouds, 4 for the list and 12 for the mesh.
    Record r;
    r.m_nType = Record::typeClasp;
    r.m_nVersion = 1;
    auto put = [&](const void* p, size_t n) {
        r.m_Bytes.insert(r.m_Bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    auto i32 = [&](int32_t v) { put(&v, 4); };
    put(&first, 4);
    put(&third, 4);
    for (int32_t v : {mode, 11, 12, 13, 14})
        i32(v);
    // An empty cloud takes 8 bytes: a point count of 0 and a scan grid size of -1.
    for (int k = 0; k < 3; ++k) {
        i32(0);
        i32(-1);
    }
    i32(0);
    // An empty mesh in this layout takes 12 bytes: two counts of 0, then a scan grid size of -1.
    i32(0);
    i32(0);
    i32(-1);
    return r;
}

// Version 1 has no second float, so the load derives it from the first float and the mode. With 4
// stored, mode 1 returns 5 and 4, mode 2 returns 4 and 2, mode 3 returns 4 and 6. Modes 2 and 3
// become 0 afterwards; for 0 and 5 the second float equals the first and the mode stays.
TEST(ObjectParamRecord, ClaspVersionOneModesAreConverted)
{
    struct Case {
        int32_t mode;
        float first, second, third;
        int32_t modeAfter;
    } cases[] = {
        {1, 5.0f, 4.0f, 7.0f, 1}, {2, 4.0f, 2.0f, 7.0f, 0}, {3, 4.0f, 6.0f, 7.0f, 0},
        {0, 4.0f, 4.0f, 7.0f, 0}, {5, 4.0f, 4.0f, 7.0f, 5},
    };
    for (const Case& c : cases) {
        const Record r = OldClasp(4.0f, 7.0f, c.mode);
        float f[3];
        int32_t i[5];
        // The three null targets mean that the clouds, the list and the mesh are still parsed but
        // delivered nowhere.
        ASSERT_EQ(r.LoadClasp(f, i, nullptr, nullptr, nullptr), 0) << c.mode;
        EXPECT_EQ(f[0], c.first) << c.mode;
        EXPECT_EQ(f[1], c.second) << c.mode;
        EXPECT_EQ(f[2], c.third) << c.mode;
        EXPECT_EQ(i[0], c.modeAfter) << c.mode;
        // The last int sits at byte 24 here and at byte 28 in version 2, so this confirms that the
        // shorter header was used.
        EXPECT_EQ(i[4], 14);
    }
}

TEST(ObjectParamRecord, ClaspVersionTwoRoundTrip)
{
    CObjPtCloud a, b;
    FillCloud(a, 3);
    FillCloud(b, 5, 10.0f);
    CObjTriMesh mesh;
    FillMesh(mesh);
    const CObjPtCloud* clouds[3] = {&a, nullptr, &b};
    const float f[3] = {1.0f, 2.0f, 3.0f};
    // Mode 2 is chosen on purpose: under version 1 it would be rewritten to 0, so getting 2 back
    // shows that no conversion ran.
    const int32_t i[5] = {2, 3, 4, 5, 6};
    Record r;
    r.StoreClasp(f, i, clouds, {0.5f, 0.25f}, &mesh);
    EXPECT_EQ(r.m_nVersion, 2);
    // A cloud takes a count, 28 bytes per point and the grid size; a mesh takes two counts, 16
    // bytes per point, 16 per triangle and the grid size. The sum is 32 + 92 + 8 + 148 + 12 + 140
    // = 432, where the 8 is the null middle cloud.
    EXPECT_EQ(r.m_Bytes.size(), 32u + (4 + 3 * 28 + 4) + 8 + (4 + 5 * 28 + 4) + 12 + (8 + 4 * 16 + 4 * 16 + 4));

    CObjPtCloud ra, rb, rc;
    FillCloud(rb, 2);   // the middle record is empty and empties this cloud
    CObjPtCloud* targets[3] = {&ra, &rb, &rc};
    std::vector<float> list;
    CObjTriMesh rm;
    float f2[3];
    int32_t i2[5];
    ASSERT_EQ(r.LoadClasp(f2, i2, targets, &list, &rm), 0);
    EXPECT_EQ(0, std::memcmp(f2, f, sizeof f));   // version 2: no conversion
    EXPECT_EQ(i2[0], 2);
    EXPECT_EQ(ra.GetNumPoints(), 3);
    EXPECT_EQ(rb.GetNumPoints(), 0);
    EXPECT_EQ(rb.m_nScanGridSize, -1);
    EXPECT_EQ(rc.GetNumPoints(), 5);
    EXPECT_EQ(list, (std::vector<float>{0.5f, 0.25f}));
    ExpectSameMeshGeometry(rm, mesh);
}

TEST(ObjectParamRecord, CloudRecordKeepsNormalsAndTagsButNotColours)
{
    CObjPtCloud cloud;
    FillCloud(cloud, 4);
    const float f[2] = {0.3f, 0.7f};
    Record r;
    r.StoreOccRest(f, &cloud);
    // Header, count, four points and grid size: 8 + 4 + 112 + 4 = 128 bytes. Nothing is left over
    // for colours.
    EXPECT_EQ(r.m_Bytes.size(), 8u + 4 + 4 * 28 + 4);

    CObjPtCloud back;
    float f2[2];
    ASSERT_EQ(r.LoadOccRest(f2, &back), 0);
    ASSERT_EQ(back.GetNumPoints(), 4);
    for (int k = 0; k < 4; ++k) {
        const CORVAPt& p = back.m_vPoints[k];
        const CORVAPt& q = cloud.m_vPoints[k];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.nx, q.nx);
        EXPECT_EQ(p.nz, q.nz);
        EXPECT_EQ(p.tag, q.tag);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    EXPECT_EQ(back.m_nScanGridSize, cloud.m_nScanGridSize);
    float b[6];
    // The box is filled in as minimum and maximum per axis. With x = i and y = 2i for i from 0 to
    // 3, that gives 0 and 3 for x and a maximum of 6 for y.
    back.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 3.0f);
    EXPECT_EQ(b[3], 6.0f);
}

TEST(ObjectParamRecord, MeshLayoutTwoKeepsPointColoursLayoutOneDoesNot)
{
    CObjTriMesh coloured, plain;
    FillMesh(coloured);
    // FillMesh gives its points colours but leaves this flag alone, so it is set here to see that
    // layout 2 carries the flag as well.
    coloured.m_bVertexColors = 1;
    // The scale of 2 tells the two meshes apart, so a load that swapped them would fail on the
    // coordinates.
    FillMesh(plain, 2.0f);
    const std::vector<int32_t> l0{1, 2, 3}, l2{-4};
    const std::vector<int32_t>* lists[3] = {&l0, nullptr, &l2};
    CObjPtCloud cloud;
    FillCloud(cloud, 2);
    const CObjPtCloud* clouds[2] = {&cloud, nullptr};
    const float f[3] = {1, 2, 3};
    Record r;
    r.StoreOKBase(f, 8, clouds, &coloured, &plain, lists);
    EXPECT_EQ(r.m_nVersion, 2);

    CObjTriMesh back2, back1;
    // The 99 must disappear: a null source list is stored as an empty one, and loading that clears
    // the target instead of skipping it.
    std::vector<int32_t> r0, r1{99}, r2;
    std::vector<int32_t>* outLists[3] = {&r0, &r1, &r2};
    CObjPtCloud c0, c1;
    CObjPtCloud* outClouds[2] = {&c0, &c1};
    float f2[3];
    int32_t v = 0;
    ASSERT_EQ(r.LoadOKBase(f2, v, outClouds, &back2, &back1, outLists), 0);
    EXPECT_EQ(v, 8);
    ExpectSameMeshGeometry(back2, coloured);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(back2.m_vPoints[k].colour, coloured.m_vPoints[k].colour);
    EXPECT_EQ(back2.m_bVertexColors, 1);
    ExpectSameMeshGeometry(back1, plain);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(back1.m_vPoints[k].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(r0, l0);
    EXPECT_TRUE(r1.empty());
    EXPECT_EQ(r2, l2);
    EXPECT_EQ(c0.GetNumPoints(), 2);
    EXPECT_EQ(c1.GetNumPoints(), 0);

    // Normals and the box are recomputed from the stored geometry.
    for (int t = 0; t < 4; ++t) {
        // The tolerance is there because these normals are calculated anew on loading, while
        // stored values are compared exactly.
        EXPECT_NEAR(back1.m_vTriangles[t].nx, plain.m_vTriangles[t].nx, 1e-6);
        EXPECT_NEAR(back1.m_vTriangles[t].nz, plain.m_vTriangles[t].nz, 1e-6);
    }
    EXPECT_NEAR(back1.m_vPoints[3].nz, plain.m_vPoints[3].nz, 1e-6);
    float b[6];
    back1.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[5], 2.0f);

    // Version 1 stored the first mesh in layout 1.
    Record lib;
    const int32_t noInts[4] = {};
    const float noPoints[9] = {};
    // A lib tooth record serves as the donor: its header is four ints and nine floats, 52 bytes,
    // and the rest is one mesh in layout 1, here 8 + 64 + 64 + 4 = 140 bytes.
    lib.StoreLibTooth(noInts, noPoints, &coloured);
    const std::vector<uint8_t> layout1(lib.m_Bytes.begin() + 52, lib.m_Bytes.end());
    Record withoutFirst;
    // Null clouds and a null first mesh keep the front part at fixed sizes, so the splice below
    // can use constant offsets: 16 bytes of numbers, two clouds of 8, and an empty layout-2 mesh
    // of 16.
    withoutFirst.StoreOKBase(f, 8, nullptr, nullptr, &plain, lists);
    Record old;
    old.m_nType = Record::typeOKBase;
    old.m_nVersion = 1;
    // Header and two empty clouds (32 bytes), the layout-1 mesh, then what
    // follows the empty layout-2 record (16 bytes) of the version-2 buffer.
    const std::vector<uint8_t>& v2 = withoutFirst.m_Bytes;
    // The new buffer is 32 + 140 bytes plus everything in the version-2 buffer from byte 48 on.
    // The offsets must follow if the header or the empty mesh record changes size.
    old.m_Bytes.resize(32 + layout1.size() + (v2.size() - 48));
    std::memcpy(old.m_Bytes.data(), v2.data(), 32);
    std::memcpy(old.m_Bytes.data() + 32, layout1.data(), layout1.size());
    std::memcpy(old.m_Bytes.data() + 32 + layout1.size(), v2.data() + 48, v2.size() - 48);
    CObjTriMesh oldFirst, oldSecond;
    // The cloud targets are null, yet their 16 bytes must still be consumed, or the first mesh
    // would be read from the wrong place.
    ASSERT_EQ(old.LoadOKBase(f2, v, nullptr, &oldFirst, &oldSecond, outLists), 0);
    ExpectSameMeshGeometry(oldFirst, coloured);
    EXPECT_EQ(oldFirst.m_vPoints[0].colour, CORVAPt::DefaultColour);
    // The source mesh had the flag set to 1; layout 1 does not carry it, so the load leaves it at
    // 0.
    EXPECT_EQ(oldFirst.m_bVertexColors, 0);
    ExpectSameMeshGeometry(oldSecond, plain);
    EXPECT_EQ(r0, l0);
}

TEST(ObjectParamRecord, OlderRetentionAreaLayoutsLoad)
{
    // Type 6, version 1: float, float (the third), int; then cloud, mesh, mesh list.
    Record tz;
    tz.m_nType = Record::typeRetentionAreaTZ;
    tz.m_nVersion = 1;
    // The number of bytes follows from the argument's type, so each value has to be passed as a
    // float or an int32_t; a double would add 8 bytes and shift the rest.
    auto put = [](Record& r, auto v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        r.m_Bytes.insert(r.m_Bytes.end(), p, p + sizeof v);
    };
    put(tz, 1.5f);
    put(tz, 2.5f);
    put(tz, int32_t(3));
    // In order: an empty cloud (0, -1), an empty mesh (0, 0, -1) and a mesh list of length 0.
    for (int32_t v : {0, -1, 0, 0, -1, 0})
        put(tz, v);
    float f[3];
    int32_t value = 0;
    ASSERT_EQ(tz.LoadRetentionAreaTZ(f, value, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(f[0], 1.5f);
    // The float that version 1 lacks is filled with the first one, so 1.5 appears twice and the
    // stored 2.5 moves to third place.
    EXPECT_EQ(f[1], 1.5f);
    EXPECT_EQ(f[2], 2.5f);
    EXPECT_EQ(value, 3);

    // Type 8, version 1: version 2 without the float at 4 and the int at 8.
    const float floats[3] = {1.0f, 2.0f, 3.0f};
    const int32_t ints[4] = {4, 5, 6, 7};
    const float pts[6] = {1, 2, 3, 4, 5, 6};
    Record v2;
    v2.StoreRetentionArea(floats, ints, pts, nullptr, nullptr, nullptr, {});
    Record v1 = v2;
    v1.m_nVersion = 1;
    // Bytes 4 to 11 hold the 2.0 and the 4 of version 2. Without them the remaining fields move up
    // by 8 bytes, which is the version-1 arrangement.
    v1.m_Bytes.erase(v1.m_Bytes.begin() + 4, v1.m_Bytes.begin() + 12);
    float rf[3];
    int32_t ri[4];
    float rp[6];
    ASSERT_EQ(v1.LoadRetentionArea(rf, ri, rp, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rf[0], 1.0f);
    // Here the absent float becomes -1 and the absent int 0, unlike type 6, where the first float
    // is copied.
    EXPECT_EQ(rf[1], -1.0f);
    EXPECT_EQ(rf[2], 3.0f);
    EXPECT_EQ(std::vector<int32_t>(ri, ri + 4), (std::vector<int32_t>{0, 5, 6, 7}));
    EXPECT_EQ(0, std::memcmp(rp, pts, sizeof pts));
}

TEST(ObjectParamRecord, TelescopicCrownWritesEveryRecordEvenWhenMissing)
{
    float floats[14];
    int32_t ints[11];
    for (int k = 0; k < 14; ++k)
        floats[k] = 0.5f * k;
    for (int k = 0; k < 11; ++k)
        ints[k] = -k;
    const uint8_t bytes[3] = {1, 0, 255};
    float pts[12];
    for (int k = 0; k < 12; ++k)
        pts[k] = static_cast<float>(k);
    CObjPtCloud cloud;
    FillCloud(cloud, 2);
    CObjTriMesh mesh;
    FillMesh(mesh);
    // All slots but the last are null. Each null still writes an empty part, so the position of a
    // part in the buffer identifies its slot.
    const CObjPtCloud* clouds[13] = {};
    clouds[12] = &cloud;
    const CObjTriMesh* meshes[18] = {};
    meshes[5] = &mesh;
    Record r;
    r.StoreTelescopicCrown(floats, ints, bytes, pts, {1.0f}, {2, 3}, clouds, meshes, {&mesh, nullptr});
    const size_t meshBytes = 8 + 4 * 16 + 4 * 16 + 4;
    // The header is 14 floats, 11 ints, 3 bytes and 12 floats: 56 + 44 + 3 + 48 = 151. Two lists,
    // 13 clouds, 18 meshes and the mesh list with its count follow, 831 bytes in all. The final 12
    // is the null entry of the mesh list.
    EXPECT_EQ(r.m_Bytes.size(), 151u + 8 + 12 + 12 * 8 + (8 + 2 * 28) + 17 * 12 + meshBytes + 4 + meshBytes + 12);

    float f2[14], p2[12];
    int32_t i2[11];
    uint8_t b2[3];
    std::vector<float> fl;
    std::vector<int32_t> il;
    CObjPtCloud outCloud;
    CObjPtCloud* outClouds[13] = {};
    outClouds[12] = &outCloud;
    CObjTriMesh outMesh, emptyMesh;
    // Filled beforehand so that the empty record in slot 6 has something to clear.
    FillMesh(emptyMesh);
    CObjTriMesh* outMeshes[18] = {};
    outMeshes[5] = &outMesh;
    outMeshes[6] = &emptyMesh;
    Record::MeshList list;
    ASSERT_EQ(r.LoadTelescopicCrown(f2, i2, b2, p2, &fl, &il, outClouds, outMeshes, &list), 0);
    EXPECT_EQ(0, std::memcmp(f2, floats, sizeof floats));
    EXPECT_EQ(0, std::memcmp(i2, ints, sizeof ints));
    EXPECT_EQ(0, std::memcmp(b2, bytes, sizeof bytes));
    EXPECT_EQ(0, std::memcmp(p2, pts, sizeof pts));
    EXPECT_EQ(fl, std::vector<float>{1.0f});
    EXPECT_EQ(il, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(outCloud.GetNumPoints(), 2);
    ExpectSameMeshGeometry(outMesh, mesh);
    EXPECT_EQ(emptyMesh.GetNumTriangles(), 0);
    // Asserted because the next lines index the list. The null entry comes back as a mesh object
    // without points, not as a null pointer, so positions in the list are kept.
    ASSERT_EQ(list.size(), 2u);
    ExpectSameMeshGeometry(*list[0], mesh);
    EXPECT_EQ(list[1]->GetNumPoints(), 0);
}

TEST(ObjectParamRecord, StabilizerNeedsExactlyTwoPoints)
{
    CObjPtCloud cloud;
    FillCloud(cloud, 3);
    Record r;
    const int32_t selection[4] = {};
    const float pts[6] = {};
    // Puts a different type into the record first, so that a refused store can be told from one
    // that changed the type or cleared the bytes. The same zero array serves as the six and as the
    // four floats.
    r.StoreImplantLocation(selection, pts, 0, pts, 0);
    const std::vector<uint8_t> before = r.m_Bytes;
    r.StoreStabilizer(2.0f, cloud);
    EXPECT_EQ(r.m_nType, Record::typeImplantLocation);   // unchanged
    EXPECT_EQ(r.m_Bytes, before);
    FillCloud(cloud, 2);
    r.StoreStabilizer(2.0f, cloud);
    EXPECT_EQ(r.m_nType, Record::typeStabilizer);
    // One float, a count, two points of 28 bytes and the grid size: 4 + 4 + 56 + 4 = 68.
    EXPECT_EQ(r.m_Bytes.size(), 68u);
    float v = 0;
    CObjPtCloud back;
    ASSERT_EQ(r.LoadStabilizer(v, &back), 0);
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(back.GetNumPoints(), 2);
}

// Every type: store, load, store again gives the same bytes; every shorter
// buffer and a corner index outside its mesh are refused without touching
// the targets.
struct TypeCase {
    const char* name;
    std::function<void(Record&, const CObjPtCloud*, const CObjTriMesh*)> store;
    // Returns the result of the load and fills the last argument only when that is 0. The cloud
    // and mesh belong to the caller, who can inspect them after a refusal.
    std::function<int(const Record&, CObjPtCloud*, CObjTriMesh*, Record&)> loadAndRestore;
};

// The cases share one cloud and one mesh and hide the differing signatures behind two functions. A
// type takes part in the damage test once a case for it is added here.
std::vector<TypeCase> AllTypes()
{
    std::vector<TypeCase> cases;
    cases.push_back({"stabilizer",
                     [](Record& r, const CObjPtCloud* c, const CObjTriMesh*) { r.StoreStabilizer(1.5f, *c); },
                     [](const Record& r, CObjPtCloud* c, CObjTriMesh*, Record& out) {
                         float v;
                         int res = r.LoadStabilizer(v, c);
                         // The numbers are uninitialised until the load succeeds, so storing them
                         // again has to wait for a result of 0. The other cases follow the same
                         // rule.
                         if (res == 0)
                             out.StoreStabilizer(v, *c);
                         return res;
                     }});
    cases.push_back({"lib tooth",
                     [](Record& r, const CObjPtCloud*, const CObjTriMesh* m) {
                         const int32_t i[4] = {1, 2, 3, 4};
                         const float p[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
                         r.StoreLibTooth(i, p, m);
                     },
                     [](const Record& r, CObjPtCloud*, CObjTriMesh* m, Record& out) {
                         int32_t i[4];
                         float p[9];
                         int res = r.LoadLibTooth(i, p, m);
                         if (res == 0)
                             out.StoreLibTooth(i, p, m);
                         return res;
                     }});
    cases.push_back({"retention",
                     [](Record& r, const CObjPtCloud*, const CObjTriMesh* m) {
                         const int32_t i[2] = {1, 2};
                         float p[15];
                         for (int k = 0; k < 15; ++k)
                             p[k] = k * 0.1f;
                         r.StoreRetention(i, 0.7f, p, m, nullptr);
                     },
                     [](const Record& r, CObjPtCloud*, CObjTriMesh* m, Record& out) {
                         int32_t i[2];
                         float v, p[15];
                         CObjTriMesh second;
                         int res = r.LoadRetention(i, v, p, m, &second);
                         // The second mesh was stored as null and loads as an empty object, so it
                         // is turned back into null to repeat the original call.
                         if (res == 0)
                             out.StoreRetention(i, v, p, m, second.GetNumPoints() ? &second : nullptr);
                         return res;
                     }});
    cases.push_back({"finishing edge",
                     [](Record& r, const CObjPtCloud* c, const CObjTriMesh* m) {
                         const float f[2] = {1, 2};
                         const int32_t i[3] = {3, 4, 5};
                         const CObjPtCloud* cl[3] = {c, c, c};
                         r.StoreFinishingEdge(f, i, cl, {9.0f}, m);
                     },
                     [](const Record& r, CObjPtCloud* c, CObjTriMesh* m, Record& out) {
                         float f[2];
                         int32_t i[3];
                         // The caller's cloud takes the first slot and these two take the others,
                         // so that all three parts are available for storing again.
                         CObjPtCloud c1, c2;
                         CObjPtCloud* cl[3] = {c, &c1, &c2};
                         std::vector<float> list;
                         int res = r.LoadFinishingEdge(f, i, cl, &list, m);
                         const CObjPtCloud* ccl[3] = {c, &c1, &c2};
                         if (res == 0)
                             out.StoreFinishingEdge(f, i, ccl, list, m);
                         return res;
                     }});
    cases.push_back({"retention area",
                     [](Record& r, const CObjPtCloud* c, const CObjTriMesh* m) {
                         const float f[3] = {1, 2, 3};
                         const int32_t i[4] = {4, 5, 6, 7};
                         const float p[6] = {1, 1, 1, 2, 2, 2};
                         r.StoreRetentionArea(f, i, p, c, m, m, {m, m});
                     },
                     [](const Record& r, CObjPtCloud* c, CObjTriMesh* m, Record& out) {
                         float f[3], p[6];
                         int32_t i[4];
                         CObjTriMesh m2;
                         Record::MeshList list;
                         int res = r.LoadRetentionArea(f, i, p, c, m, &m2, &list);
                         // This condition also guards the indexing of the list, which has its two
                         // entries only after a successful load.
                         if (res == 0)
                             out.StoreRetentionArea(f, i, p, c, m, &m2, {list[0].get(), list[1].get()});
                         return res;
                     }});
    cases.push_back({"connector",
                     [](Record& r, const CObjPtCloud* c, const CObjTriMesh* m) {
                         const float f[3] = {1, 2, 3};
                         const CObjPtCloud* cl[6] = {c, nullptr, c, nullptr, nullptr, c};
                         r.StoreConnector(f, cl, m);
                     },
                     [](const Record& r, CObjPtCloud* c, CObjTriMesh* m, Record& out) {
                         float f[3];
                         // The slots stored from null come back as empty clouds and are stored
                         // again as such. The byte comparison therefore also requires a null cloud
                         // and an empty one to be written alike.
                         CObjPtCloud others[5];
                         CObjPtCloud* cl[6] = {c, &others[0], &others[1], &others[2], &others[3], &others[4]};
                         int res = r.LoadConnector(f, cl, m);
                         const CObjPtCloud* ccl[6] = {c, &others[0], &others[1], &others[2], &others[3], &others[4]};
                         if (res == 0)
                             out.StoreConnector(f, ccl, m);
                         return res;
                     }});
    return cases;
}

TEST(ObjectParamRecord, EveryTypeRoundTripsAndRejectsDamagedBuffers)
{
    CObjPtCloud cloud;
    // Two points, because StoreStabilizer leaves the record unchanged for a cloud of three.
    FillCloud(cloud, 2);
    CObjTriMesh mesh;
    FillMesh(mesh);
    for (const TypeCase& tc : AllTypes()) {
        Record r;
        tc.store(r, &cloud, &mesh);
        CObjPtCloud c;
        CObjTriMesh m;
        Record again;
        ASSERT_EQ(tc.loadAndRestore(r, &c, &m, again), 0) << tc.name;
        EXPECT_EQ(again.m_nType, r.m_nType) << tc.name;
        EXPECT_EQ(again.m_Bytes, r.m_Bytes) << tc.name;

        // Tries each length from 0 to one byte short of complete. A cut inside the last part is
        // the strictest: the earlier parts are intact by then, yet none may have reached a target,
        // so a load must parse the whole record before it hands anything over.
        for (size_t cut = 0; cut < r.m_Bytes.size(); ++cut) {
            Record shortRecord = r;
            shortRecord.m_Bytes.resize(cut);
            CObjPtCloud tc2;
            // One point here against two in the record, so both a filled and an emptied target
            // would be noticed.
            FillCloud(tc2, 1);
            CObjTriMesh tm;
            FillMesh(tm);
            Record unused;
            EXPECT_EQ(tc.loadAndRestore(shortRecord, &tc2, &tm, unused), -1) << tc.name << " cut " << cut;
            EXPECT_EQ(tc2.GetNumPoints(), 1) << tc.name << " cut " << cut;
            EXPECT_EQ(tm.GetNumTriangles(), 4) << tc.name << " cut " << cut;
        }
    }
}

TEST(ObjectParamRecord, CornerIndexOutsideTheMeshIsRefused)
{
    CObjTriMesh mesh;
    FillMesh(mesh);
    const int32_t ints[4] = {1, 2, 3, 4};
    const float pts[9] = {};
    Record r;
    r.StoreLibTooth(ints, pts, &mesh);
    // The first triangle's second corner sits after the header (52), the
    // counts (8) and four 16-byte points.
    const size_t corner = 52 + 8 + 4 * 16 + 4;
    // With four points the valid corners are 0 to 3, so 4 is the first one past the end; the
    // others cover a negative index and the largest int.
    for (int32_t bad : {4, -1, 2147483647}) {
        Record broken = r;
        std::memcpy(&broken.m_Bytes[corner], &bad, 4);
        CObjTriMesh target;
        // Scale 3 differs from the stored mesh, whose point 1 has x = 1, so the check on x below
        // shows that the points were not replaced.
        FillMesh(target, 3.0f);
        int32_t i[4] = {};
        float p[9] = {};
        EXPECT_EQ(broken.LoadLibTooth(i, p, &target), -1) << bad;
        EXPECT_EQ(target.GetNumTriangles(), 4);
        EXPECT_EQ(target.m_vPoints[1].x, 3.0f);
        // The record holds 1 here; the 0 shows that the plain numbers are withheld too when the
        // mesh behind them is refused.
        EXPECT_EQ(i[0], 0);
    }
    // Counts that the buffer cannot hold.
    for (int32_t count : {-1, 1 << 28, 2147483647}) {
        Record broken = r;
        std::memcpy(&broken.m_Bytes[52], &count, 4);
        int32_t i[4];
        float p[9];
        // The mesh target is null, so the counts have to be checked even when nobody asks for the
        // mesh.
        EXPECT_EQ(broken.LoadLibTooth(i, p, nullptr), -1) << count;
    }
}

}   // namespace
