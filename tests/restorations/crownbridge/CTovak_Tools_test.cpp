// Crown shapes: the grid accessors, the shape files and the meshing.

#include "restorations/crownbridge/CTovak_Tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CrownShapeCommands.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CrownShape;
using orvena::test::MakeConnectorShape;
using orvena::test::MakePonticShape;
using orvena::test::MakeStumpShape;
using Tri = std::array<int, 3>;

// Gives each test its own scratch directory, a log capture and a CTovak_Tools. The process id and
// the test name in the path keep tests that run at the same time out of each other's files.
class ShapeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("crown_shapes_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, so that a test starts
        // from an empty directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir / name).string();
        // Binary mode keeps "\n" as one byte and leaves the ".sb" data unchanged. The unnamed
        // stream is closed at the end of the statement, so the file is complete before its path is
        // handed to a reader.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A ".sb" file: header words (the unused ones set to junk) and points.
    std::string WriteSb(const std::string& name, int32_t m, int32_t p, int pointCount)
    {
        // The layout is five 4-byte words, with meridians third and rings fourth, then three
        // floats per point. pointCount is separate from m * p so that a file can disagree with its
        // own header.
        std::string bytes;
        const auto word = [&](int32_t v) {
            char b[4];
            std::memcpy(b, &v, 4);
            bytes.append(b, 4);
        };
        word(77);
        word(-5);
        word(m);
        word(p);
        word(123456);
        for (int i = 0; i < pointCount; ++i)
            for (int k = 0; k < 3; ++k) {
                // Makes each coordinate tell its place: point 5 is (5, 5.25, 5.5), so a reader
                // that slipped by one value would be noticed.
                const float f = static_cast<float>(i) + 0.25f * static_cast<float>(k);
                char b[4];
                std::memcpy(b, &f, 4);
                bytes.append(b, 4);
            }
        return Write(name, bytes);
    }

    // Point i is written as "i 2i.5 -i", so point 1 reads "1 2.5 -1". The header is free text and
    // need not match the number of points.
    static std::string AscWithPoints(const std::string& header, int points)
    {
        std::string text = header + "\n";
        for (int i = 0; i < points; ++i)
            text += std::to_string(i) + " " + std::to_string(2 * i) + ".5 -" + std::to_string(i) + "\n";
        return text;
    }

    orvena::test::MonitorCapture log;
    std::filesystem::path dir;
    CTovak_Tools tools;
};

TEST_F(ShapeFileTest, AscPointCountsAgainstTheHeader)
{
    struct Case {
        int points;
        int status;
        int rings;
        bool corrected;
    };
    // With 4 meridians the ring count follows the points actually read, rounded down: 12 gives 3,
    // 14 gives 14 / 4 = 3, 7 gives 1 and 3 gives 0. Only the first agrees with the header's 3, so
    // the other cases must log a correction.
    for (const Case c : {Case{12, 0, 3, false}, Case{14, 0, 3, true}, Case{7, 0, 1, true}, Case{3, 0, 0, true}}) {
        SCOPED_TRACE(c.points);
        // The log is shared by the cases; without clearing it, the correction message of one case
        // would still be found in the next.
        log.Clear();
        CObjPtCloud cloud;
        ASSERT_EQ(tools.ReadAscShape(Write("s.asc", AscWithPoints("4 3", c.points)), cloud), c.status);
        // Points beyond the last full ring are kept: with 14 points the grid covers 12 and the
        // cloud still has 14. Code that walks such a cloud must not take the point count for
        // meridians times rings.
        EXPECT_EQ(cloud.GetNumPoints(), c.points);
        EXPECT_EQ(cloud.m_nScanGridSize, 4 + c.rings * 65536);
        EXPECT_EQ(log.Contains("Corrected invalid file params!!!\n"), c.corrected);
        EXPECT_TRUE(log.Contains("4 Meridians containing " + std::to_string(c.rings) + " point each\n"));
        EXPECT_FLOAT_EQ(cloud.m_vPoints[1].y, 2.5f);
        // The file gives positions only; the remaining fields of a point must come out with these
        // fixed values.
        EXPECT_FLOAT_EQ(cloud.m_vPoints[1].nx, 0.0f);
        EXPECT_EQ(cloud.m_vPoints[1].colour, 0x00D0D0C0u);
        EXPECT_EQ(cloud.m_vPoints[1].tag, 0);
    }
}

TEST_F(ShapeFileTest, CorruptAndUnreadableFiles)
{
    // Headers without a positive meridian count, beyond the raster word, not
    // two integers, or files without points: corrupt. Points read stay.
    struct Case {
        std::string text;
        int pointsKept;
    };
    // Each half of the grid word has 16 bits. A meridian count of 65536 would spill over: 65536 +
    // 1 * 65536 reads back as 0 meridians and 2 rings. In the last entry reading stops at "nan",
    // which leaves the one point before it.
    const std::vector<Case> corrupt = {
        {AscWithPoints("0 5", 4), 4},
        {AscWithPoints("-4 3", 12), 12},
        {AscWithPoints("65536 1", 3), 3},
        {AscWithPoints("4 3", 0), 0},
        {AscWithPoints("four 3", 12), 12},
        {AscWithPoints("4", 12), 12},
        {AscWithPoints("1 70000", 70000), 70000},
        {"1 3\n1 2 3\nnan 0 0\n4 5 6\n", 1},
    };
    for (const Case& c : corrupt) {
        // Shows just the start of the text, since one case is 70000 lines long.
        SCOPED_TRACE(c.text.substr(0, 12));
        log.Clear();
        CObjPtCloud cloud;
        EXPECT_EQ(tools.ReadAscShape(Write("c.asc", c.text), cloud), -1);
        EXPECT_TRUE(log.Contains("Corrupt shape file!!!\n"));
        // A refused ".asc" file can still leave points in the cloud, so a caller has to go by the
        // return value and not by an empty cloud.
        EXPECT_EQ(cloud.GetNumPoints(), c.pointsKept);
    }
    // Missing files and empty files fail silently.
    log.Clear();
    CObjPtCloud cloud;
    EXPECT_EQ(tools.ReadAscShape((dir / "none.asc").string(), cloud), -1);
    EXPECT_EQ(tools.ReadAscShape(Write("empty.asc", ""), cloud), -1);
    EXPECT_EQ(tools.ReadSbShape((dir / "none.sb").string(), cloud), -1);
    // No message at all sets these failures apart from corrupt files, which do log one.
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(cloud.GetNumPoints(), 0);
}

TEST_F(ShapeFileTest, AscShortLinesAddPointsWithZeros)
{
    CObjPtCloud cloud;
    // Each line after the header becomes a point, even the blank one, which turns into the origin.
    // That makes three points, just what "3 1" announces, so no correction is needed.
    ASSERT_EQ(tools.ReadAscShape(Write("s.asc", "3 1\n1 2 3\n4 5\n\n"), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].x, 4.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].y, 5.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].z, 0.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[2].x, 0.0f);
    EXPECT_EQ(cloud.m_nScanGridSize, 3 + 65536);
}

TEST_F(ShapeFileTest, SbHeaderWordsAndLength)
{
    CObjPtCloud cloud;
    // The junk in the first, second and fifth header words must not matter.
    ASSERT_EQ(tools.ReadSbShape(WriteSb("a.sb", 4, 3, 12), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 12);
    EXPECT_EQ(cloud.m_nScanGridSize, 4 + 3 * 65536);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[5].x, 5.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[5].z, 5.5f);

    // A file shorter than its header announces, a huge count, a count beyond
    // the raster word, a short header: corrupt, no point added.
    for (const std::string& path : {WriteSb("short.sb", 4, 3, 11), WriteSb("huge.sb", 0x7FFFFFFF, 0x7FFFFFFF, 2),
                                    WriteSb("wide.sb", 70000, 1, 70000), Write("head.sb", "12345678")}) {
        SCOPED_TRACE(path);
        log.Clear();
        // Each file fails for its own reason. The short one lacks one of 12 points. The huge one
        // has a product of counts that does not fit in 32 bits. The wide one has all its 70000
        // points, so only the range of the meridian count can refuse it. The last has 8 bytes
        // where the header needs 20.
        CObjPtCloud c;
        EXPECT_EQ(tools.ReadSbShape(path, c), -1);
        EXPECT_TRUE(log.Contains("Corrupt shape file!!!\n"));
        EXPECT_EQ(c.GetNumPoints(), 0);
    }
    // Zero rings: no points, corrupt.
    CObjPtCloud c;
    // Differs from the ".asc" reader, which accepts zero full rings as long as the file has
    // points.
    EXPECT_EQ(tools.ReadSbShape(WriteSb("zero.sb", 4, 0, 0), c), -1);
}

TEST_F(ShapeFileTest, FixturesRoundTripThroughAsc)
{
    CObjPtCloud stump, pontic, connector;
    CrownShape shape;
    // Has more digits than the six decimals written to the file, so the round trip has to cope
    // with rounding.
    shape.centre[0] = 12.3456789f;
    shape.tilt = 0.3f;
    MakeStumpShape(stump, 16, 9, shape);
    MakePonticShape(pontic, 12, 7, shape);
    MakeConnectorShape(connector, 10, 5);
    for (const CObjPtCloud* source : {&stump, &pontic, &connector}) {
        const std::string path = (dir / "round.asc").string();
        // The same path is written for each shape, so a write must replace the old content. After
        // the loop the file holds the connector, which the checks on the first two lines rely on.
        ASSERT_EQ(tools.WriteAscShape(path, *source), 0);
        CObjPtCloud back;
        ASSERT_EQ(tools.ReadAscShape(path, back), 0);
        EXPECT_EQ(back.m_nScanGridSize, source->m_nScanGridSize);
        ASSERT_EQ(back.GetNumPoints(), source->GetNumPoints());
        for (int i = 0; i < back.GetNumPoints(); ++i) {
            // Six decimals can be off by half a unit, 5e-7; the second term allows for float
            // precision, which gets coarser with size. A coordinate of 12 may differ by about
            // 1.25e-5.
            EXPECT_NEAR(back.m_vPoints[i].x, source->m_vPoints[i].x, 5.1e-7 + 1e-6 * std::fabs(source->m_vPoints[i].x));
            EXPECT_NEAR(back.m_vPoints[i].z, source->m_vPoints[i].z, 5.1e-7 + 1e-6 * std::fabs(source->m_vPoints[i].z));
        }
    }
    std::ifstream in((dir / "round.asc").string());
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "10 5");
    EXPECT_EQ(second, "3.000000 1.500000 0.000000");
    // The directory "no" does not exist, and the writer must fail instead of creating it.
    EXPECT_EQ(tools.WriteAscShape((dir / "no" / "such.asc").string(), stump), -1);
}

TEST_F(ShapeFileTest, ImportTakesOnlyAscFilesSortedAndSetsTheDataPath)
{
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CTovak_Tools importer;
    // ImportShapes puts its clouds into this document, which the loop below reads back.
    importer.m_pDoc = &doc;
    Write("b.asc", AscWithPoints("4 3", 12));
    Write("B.asc", AscWithPoints("4 2", 8));
    WriteSb("a.sb", 4, 3, 12);
    // Corrupt because of its zero meridian count, and with the extension in capitals; it must
    // leave no object behind.
    Write("bad.ASC", "0 0\n");
    log.services.ui.ExpectOpenFiles(
        [&](const orvena::platform::FileDialogRequest& request, std::vector<std::filesystem::path>& paths) {
            EXPECT_EQ(request.title, "Import Shapes");
            EXPECT_TRUE(request.allowMultiple);
            EXPECT_EQ(request.filters.at(0).first, "Shapes (*.asc;*.sb)");
            // Deliberately out of order, so that the sorted result cannot come from the dialog's
            // own order.
            paths = {dir / "b.asc", dir / "a.sb", dir / "bad.ASC", dir / "B.asc"};
            return true;
        });
    CORVAApp* app = CORVAApp::GetCurrent();
    const std::string oldDataPath = app->m_Settings.m_strDataPath;
    importer.ImportShapes();
    const std::string newDataPath = app->m_Settings.m_strDataPath;
    // The setting is restored before the checks, so that a failing one cannot leave the scratch
    // directory as the data path for other tests.
    app->m_Settings.m_strDataPath = oldDataPath;
    EXPECT_EQ(newDataPath, dir.string());
    std::vector<std::string> names;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        names.push_back(o->GetName());
        EXPECT_EQ(o->GetStatus(), "Imported");
    }
    // The names are the file names without extension, and "B" comes before "b" because capitals
    // sort first in byte order. The valid ".sb" file was chosen too but is not imported.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "b"}));
}

// ---- shape model -----------------------------------------------------------------

TEST(CrownShapeModel, MeshVertexIndices)
{
    CTovak_Tools tools;
    CObjPtCloud stump, pontic;
    MakeStumpShape(stump, 8, 5);
    MakePonticShape(pontic, 8, 5);
    CObjTriMesh stumpMesh, ponticMesh;
    CObjPtCloud b1, b2;
    ASSERT_EQ(tools.MeshStump(stump, stumpMesh, b1), 0);
    ASSERT_EQ(tools.MeshPontic(pontic, ponticMesh, b2), 0);
    // The first and last rings of a pontic shrink to one vertex each, which gives 2 + 3 * 8 = 26.
    // A stump shrinks only its first ring and has 1 + 4 * 8 = 33.
    ASSERT_EQ(ponticMesh.GetNumPoints(), 26);
    EXPECT_EQ(tools.IsClosedShapeMesh(stumpMesh), 0);
    EXPECT_EQ(tools.IsClosedShapeMesh(ponticMesh), 1);
    const int closed = tools.IsClosedShapeMesh(stumpMesh);
    EXPECT_EQ(tools.GetMeshVertexIndex(stumpMesh, 0, 5, closed), 0);
    EXPECT_EQ(tools.GetMeshVertexIndex(stumpMesh, 1, 0, closed), 1);
    // Below the apex the index is 1 + (ring - 1) * 8 + meridian, with the meridian wrapped: 9
    // becomes 1, and 1 + 2 * 8 + 1 = 18.
    EXPECT_EQ(tools.GetMeshVertexIndex(stumpMesh, 3, 9, closed), 18);
    EXPECT_EQ(tools.GetMeshVertexIndex(stumpMesh, 4, 2, 0), 27);
    // The same grid place that is vertex 27 on the stump is the single bottom pole on the closed
    // mesh. This is why the closed flag has to match the mesh that is passed.
    EXPECT_EQ(tools.GetMeshVertexIndex(ponticMesh, 4, 2, 1), 25);
    // The rings are 0 to 4. Unlike meridians, rings do not wrap, so ring 5 has no vertex; an empty
    // mesh has none for any place.
    EXPECT_EQ(tools.GetMeshVertexIndex(stumpMesh, 5, 0, 0), -1);
    EXPECT_EQ(tools.GetMeshVertexIndex(CObjTriMesh(), 0, 0, 0), -1);
    // Every stump vertex carries its grid place.
    for (int r = 0; r < 5; ++r)
        for (int m = 0; m < 8; ++m) {
            const CORVAPt* v = tools.GetMeshVertex(stumpMesh, r, m, 0);
            ASSERT_NE(v, nullptr);
            // The tag packs the ring above the low 16 bits and the meridian into them. The apex
            // stands for the whole of ring 0 and so has tag 0 whichever meridian is asked for.
            EXPECT_EQ(v->tag, r == 0 ? 0 : r * 65536 + m);
        }
    CObjPtCloud meridian;
    // A meridian of a closed mesh includes both poles, so it has as many points as the shape has
    // rings.
    ASSERT_EQ(tools.GetMeshMeridian(ponticMesh, 3, meridian, 1), 0);
    ASSERT_EQ(meridian.GetNumPoints(), 5);
    EXPECT_FLOAT_EQ(meridian.m_vPoints[4].z, ponticMesh.m_vPoints.back().z);
    std::vector<CORVAPt*> vertices;
    ASSERT_EQ(tools.GetMeshMeridianVertices(stumpMesh, 11, vertices, 0), 0);
    ASSERT_EQ(vertices.size(), 5u);
    // Meridian 11 wraps to 3. The result points at the mesh's own vertices and not at copies, so
    // writing through it would change the mesh.
    EXPECT_EQ(vertices[2], &stumpMesh.m_vPoints[1 + 8 + 3]);
}

TEST(CrownShapeModel, CloudAccessorsAndPonticTest)
{
    CTovak_Tools tools;
    CObjPtCloud stump, pontic;
    MakeStumpShape(stump, 6, 4);
    MakePonticShape(pontic, 6, 4);
    EXPECT_FALSE(tools.IsPonticShape(stump));
    EXPECT_TRUE(tools.IsPonticShape(pontic));
    CObjPtCloud meridian, ring;
    ASSERT_EQ(tools.GetCloudMeridian(stump, 2, meridian), 0);
    ASSERT_EQ(meridian.GetNumPoints(), 4);
    // Clouds keep a full first ring, so the index is simply ring * 6 + meridian: the end of
    // meridian 2 is 3 * 6 + 2 = 20.
    EXPECT_FLOAT_EQ(meridian.m_vPoints[3].x, stump.m_vPoints[20].x);
    ASSERT_EQ(tools.GetCloudRing(stump, 3, ring), 0);
    ASSERT_EQ(ring.GetNumPoints(), 6);
    // An impossible height marks the ring, so that it can be recognised once it is written back.
    for (CORVAPt& p : ring.m_vPoints)
        p.z = 100.0f;
    const float z12 = stump.m_vPoints[12].z;
    ASSERT_EQ(tools.SetCloudRing(stump, 1, ring), 0);
    // Ring 1 covers points 6 to 11. The last of them must change, and point 12, the first of ring
    // 2, must not.
    EXPECT_FLOAT_EQ(stump.m_vPoints[11].z, 100.0f);
    EXPECT_FLOAT_EQ(stump.m_vPoints[12].z, z12);
    ASSERT_EQ(tools.SetCloudMeridian(stump, 0, meridian), 0);
    // meridian still holds meridian 2, so after the write the end of meridian 0, point 18, matches
    // point 20.
    EXPECT_FLOAT_EQ(stump.m_vPoints[18].x, stump.m_vPoints[20].x);
    CObjPtCloud empty;
    EXPECT_EQ(tools.GetCloudMeridian(empty, 0, meridian), -1);
    EXPECT_EQ(tools.SetCloudRing(empty, 0, ring), -1);
    EXPECT_TRUE(tools.IsFirstPointHigher(meridian));
}

TEST(CrownShapeModel, InterpolatedGridPlaces)
{
    CTovak_Tools tools;
    CObjPtCloud stump;
    MakeStumpShape(stump, 8, 5);
    CObjTriMesh mesh;
    CObjPtCloud border;
    ASSERT_EQ(tools.MeshStump(stump, mesh, border), 0);
    // This is the vertex of ring 2, meridian 2, which the first place below snaps to. Its colour
    // shows later which vertex a point was copied from.
    mesh.m_vPoints[1 + 8 + 2].colour = 0x123456;
    CObjPtCloud out;
    const std::vector<std::pair<float, float>> places = {
        {2.0005f, 1.9995f},   // on the grid: (2, 2)
        {1.5f, 2.5f},         // bilinear
        {4.0f, 3.5f},         // last ring: no ring below, rounded half away from zero
        {5.0f, 0.0f},         // outside: no point
        {2.25f, 7.5f},        // wraps to meridian 0
    };
    // Places are given as (ring, meridian). One of the five lies outside the grid and is left out,
    // so the results no longer line up with the places by index after it.
    ASSERT_EQ(tools.InterpolateMeshGridPoints(mesh, places, out), 0);
    ASSERT_EQ(out.GetNumPoints(), 4);
    const CORVAPt& g = out.m_vPoints[0];
    EXPECT_EQ(g.x, mesh.m_vPoints[1 + 8 + 2].x);
    EXPECT_EQ(g.tag, 2 * 65536 + 2);
    // nx and ny do not hold a normal here: they carry the meridian and the ring, the reverse of
    // the order in places. nz is 1 for a copied grid vertex and -1 for an interpolated point. The
    // place 2.0005 comes back as exactly 2, since it was snapped.
    EXPECT_EQ(g.nx, 2.0f);
    EXPECT_EQ(g.ny, 2.0f);
    EXPECT_EQ(g.nz, 1.0f);
    const CORVAPt& b = out.m_vPoints[1];
    const auto V = [&](int r, int m) { return *tools.GetMeshVertex(mesh, r, m, 0); };
    // Halfway in both directions, so the four surrounding vertices count a quarter each.
    EXPECT_NEAR(b.x, 0.25f * (V(1, 2).x + V(1, 3).x + V(2, 2).x + V(2, 3).x), 1e-5);
    EXPECT_EQ(b.nx, 2.5f);
    EXPECT_EQ(b.ny, 1.5f);
    EXPECT_EQ(b.nz, -1.0f);
    // It takes the colour and tag of the last grid copy before it.
    EXPECT_EQ(b.colour, 0x123456u);
    EXPECT_EQ(b.tag, 2 * 65536 + 2);
    const CORVAPt& last = out.m_vPoints[2];
    // The meridian 3.5 is rounded to 4, and the point is a plain copy of that vertex, as nz shows.
    EXPECT_EQ(last.tag, 4 * 65536 + 4);
    EXPECT_EQ(last.nx, 4.0f);
    EXPECT_EQ(last.nz, 1.0f);
    const CORVAPt& wrap = out.m_vPoints[3];
    // Ring 2.25 weighs ring 2 with 0.75 and ring 3 with 0.25. Meridian 7.5 lies midway between
    // meridian 7 and meridian 0, across the seam.
    EXPECT_NEAR(wrap.y, 0.75f * 0.5f * (V(2, 7).y + V(2, 0).y) + 0.25f * 0.5f * (V(3, 7).y + V(3, 0).y), 1e-5);
}

// ---- meshing ---------------------------------------------------------------------

std::vector<Tri> Triangles(const CObjTriMesh& mesh)
{
    // Reduces the mesh to its vertex indices, so that a triangle list can be compared whole,
    // including its order and the direction of each triangle.
    std::vector<Tri> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

TEST(CrownShapeMeshing, StumpTrianglesTagsAndBorder)
{
    orvena::test::MonitorCapture log;
    CTovak_Tools tools;
    CObjPtCloud shape;
    MakeStumpShape(shape, 4, 3);
    CObjTriMesh mesh;
    CObjPtCloud border;
    ASSERT_EQ(tools.MeshShape(shape, mesh, border), 0);
    // The apex plus two rings of four, 1 + 2 * 4. The triangles are a fan of 4 around vertex 0,
    // then two for each meridian of the one strip below it.
    EXPECT_EQ(mesh.GetNumPoints(), 9);
    EXPECT_EQ(Triangles(mesh), (std::vector<Tri>{{0, 1, 2},
                                                 {0, 2, 3},
                                                 {0, 3, 4},
                                                 {0, 4, 1},
                                                 {1, 5, 2},
                                                 {1, 8, 5},
                                                 {2, 6, 3},
                                                 {2, 5, 6},
                                                 {3, 7, 4},
                                                 {3, 6, 7},
                                                 {4, 8, 1},
                                                 {4, 7, 8}}));
    EXPECT_TRUE(log.Contains("Meshing stump: 9 points and 12 triangles\n"));
    EXPECT_EQ(mesh.m_nScanGridSize, shape.m_nScanGridSize);
    EXPECT_EQ(mesh.m_vPoints[0].tag, 0);
    EXPECT_EQ(mesh.m_vPoints[7].tag, 2 * 65536 + 2);
    // The same index means different places in cloud and mesh: cloud point 7 is ring 1, meridian
    // 3, while mesh vertex 7 is ring 2, meridian 2, because the mesh keeps one apex instead of
    // four.
    EXPECT_EQ(shape.m_vPoints[7].tag, 65536 + 3);
    // A stump's border is the apex followed by the margin ring, marked by a grid word of 0.
    // BuildShapeFromMesh expects this layout.
    ASSERT_EQ(border.GetNumPoints(), 5);
    EXPECT_EQ(border.m_nScanGridSize, 0);
    EXPECT_EQ(border.m_vPoints[0].z, mesh.m_vPoints[0].z);
    EXPECT_EQ(border.m_vPoints[4].x, mesh.m_vPoints[8].x);

    // A bigger stump is a clean, outward surface with one open margin.
    CObjPtCloud big;
    MakeStumpShape(big, 24, 12);
    CObjTriMesh bigMesh;
    CObjPtCloud bigBorder;
    ASSERT_EQ(tools.MeshStump(big, bigMesh, bigBorder), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(bigMesh);
    EXPECT_TRUE(check.oriented) << check.Describe();
    // One open edge per meridian, all of them along the margin; a seam left open between the last
    // and first meridian would add more.
    EXPECT_EQ(check.boundaryEdges, 24) << check.Describe();
    EXPECT_EQ(check.nonManifoldEdges, 0);
    EXPECT_EQ(check.unusedVertices, 0);
    // A fan of 24, then 10 strips between the 11 rings below the apex, with two triangles per
    // meridian.
    EXPECT_EQ(bigMesh.GetNumTriangles(), 24 + 2 * 24 * 10);
    // Outward: the apex triangles face up.
    EXPECT_GT(bigMesh.m_vTriangles[0].nz, 0.5f);
}

TEST(CrownShapeMeshing, PonticTrianglesAndBorder)
{
    orvena::test::MonitorCapture log;
    CTovak_Tools tools;
    CObjPtCloud shape;
    MakePonticShape(shape, 4, 4);
    CObjTriMesh mesh;
    CObjPtCloud border;
    ASSERT_EQ(tools.MeshShape(shape, mesh, border), 0);
    // Two poles and two full rings, 2 + 2 * 4. The 16 triangles are a fan of 4 at each pole and a
    // strip of 8 between them.
    EXPECT_EQ(mesh.GetNumPoints(), 10);
    const std::vector<Tri> tris = Triangles(mesh);
    ASSERT_EQ(tris.size(), 16u);
    EXPECT_EQ(std::vector<Tri>(tris.end() - 4, tris.end()),
              (std::vector<Tri>{{5, 9, 6}, {6, 9, 7}, {7, 9, 8}, {8, 9, 5}}));
    EXPECT_TRUE(log.Contains("Meshing pontic: 10 points and 16 triangles\n"));
    ASSERT_EQ(border.GetNumPoints(), 2);
    // A grid word of 1 marks the border of a pontic. It has only the poles, so the meridian count,
    // which cannot be told from them, travels in the tag of the first.
    EXPECT_EQ(border.m_nScanGridSize, 1);
    EXPECT_EQ(border.m_vPoints[0].tag, 4);
    EXPECT_EQ(border.m_vPoints[1].z, mesh.m_vPoints[9].z);

    // P = 3: the fans meet on ring 1.
    CObjPtCloud small;
    MakePonticShape(small, 5, 3);
    CObjTriMesh smallMesh;
    CObjPtCloud smallBorder;
    ASSERT_EQ(tools.MeshPontic(small, smallMesh, smallBorder), 0);
    // Two poles and one ring of 5. There is no strip between the fans, so the triangles are just 5
    // + 5.
    EXPECT_EQ(smallMesh.GetNumPoints(), 7);
    EXPECT_EQ(smallMesh.GetNumTriangles(), 10);
    for (CObjTriMesh* m : {&smallMesh, &mesh}) {
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*m);
        EXPECT_TRUE(check.oriented) << check.Describe();
        // No open edge is left: a pontic must be closed at both poles and across the seam.
        EXPECT_EQ(check.boundaryEdges, 0) << check.Describe();
    }
}

TEST(CrownShapeMeshing, ConnectorTube)
{
    orvena::test::MonitorCapture log;
    CTovak_Tools tools;
    CObjPtCloud shape;
    MakeConnectorShape(shape, 4, 2);
    CObjTriMesh mesh;
    // A vertex already in the mesh must be gone afterwards: the count below is 8 and not 9, so the
    // mesh is replaced and not added to.
    mesh.AddVertex(CORVAPt());
    ASSERT_EQ(tools.MeshConnector(shape, mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 8);
    EXPECT_EQ(
        Triangles(mesh),
        (std::vector<Tri>{{0, 4, 1}, {4, 5, 1}, {1, 5, 2}, {5, 6, 2}, {2, 6, 3}, {6, 7, 3}, {3, 7, 0}, {7, 4, 0}}));
    EXPECT_TRUE(log.Contains("Meshing connector: 8 cloud points, 8 mesh points and 8 triangles\n"));
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.oriented);
    // Neither end is closed, which leaves four open edges at each. No ring shrinks to a point
    // either, so mesh and cloud have the same number of points.
    EXPECT_EQ(check.boundaryEdges, 8);
}

TEST(CrownShapeMeshing, ShapesTooSmallForTheirPatternAreRefused)
{
    CTovak_Tools tools;
    struct Case {
        int m, p;
        bool pontic;
    };
    // Two meridians enclose no area. A stump needs a ring below its apex, and a pontic needs at
    // least one between its poles, so 2 rings are too few for it.
    for (const Case c : {Case{2, 5, false}, Case{6, 1, false}, Case{2, 5, true}, Case{6, 2, true}}) {
        CObjPtCloud shape;
        if (c.pontic)
            MakePonticShape(shape, c.m, c.p);
        else
            MakeStumpShape(shape, c.m, c.p);
        CObjTriMesh mesh;
        CObjPtCloud border;
        EXPECT_EQ(c.pontic ? tools.MeshPontic(shape, mesh, border) : tools.MeshStump(shape, mesh, border), -1);
        // A refused shape must leave mesh and border empty, with no half-built result.
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(border.GetNumPoints(), 0);
        EXPECT_EQ(shape.m_vPoints[0].tag, 0);
    }
    // A grid word that does not match the point count.
    CObjPtCloud shape;
    MakeStumpShape(shape, 6, 4);
    // Leaves 23 points while the grid word still says 6 by 4, so indexing by ring and meridian
    // would run past the end.
    shape.m_vPoints.pop_back();
    CObjTriMesh mesh;
    CObjPtCloud border;
    EXPECT_EQ(tools.MeshShape(shape, mesh, border), -1);
    EXPECT_EQ(tools.MeshConnector(shape, mesh), -1);
}

// ---- the command -----------------------------------------------------------------

class MeshShapesCommand : public ::testing::Test {
protected:
    // Run dispatches by command number, so the commands have to be registered before the first
    // test of this suite.
    static void SetUpTestSuite() { orvena::restorations::RegisterCrownShapeCommands(); }

    // Sets a name but no status; the undo test relies on the status being empty.
    CObjPtCloud* AddShape(bool pontic, const std::string& name)
    {
        auto* cloud = new CObjPtCloud;
        if (pontic)
            MakePonticShape(*cloud, 12, 6);
        else
            MakeStumpShape(*cloud, 12, 6);
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    }

    void AnswerKeepOldData(bool keep)
    {
        namespace dlg = orvena::platform::dlg;
        // keep is captured by value, because the answer is given later, during Run, when this
        // helper has already returned. It must therefore be called before Run.
        log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [keep](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Shapes");
            m.SetBool(dlg::KeepOldDataCheck, keep);
            return true;
        });
    }

    // Sets the command number, the selection slot and the selection in the document first, since
    // Dispatch receives nothing but the document.
    void Run(std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = orvena::restorations::cmd::MeshShape;
        doc.m_nSelectionSlot = 1;
        doc.m_Selection1 = std::move(selection);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    // Takes a snapshot of the object list, which has to be fetched again after a command or an
    // undo has changed it.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(MeshShapesCommand, ReplacesTheShapesAndUndoes)
{
    CObjPtCloud* stump = AddShape(false, "Crown");
    CObjPtCloud* pontic = AddShape(true, "Pontic");
    AnswerKeepOldData(false);
    Run({stump, pontic});
    std::vector<CORVAObject*> objects = Objects();
    // Each shape gives a mesh and a border, and the two sources are gone because the old data was
    // not kept.
    ASSERT_EQ(objects.size(), 4u);
    int meshes = 0;
    for (CORVAObject* o : objects) {
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(o)) {
            ++meshes;
            EXPECT_EQ(o->GetStatus(), "Meshed");
            EXPECT_EQ(o->GetDisplayMode(), 14);
            EXPECT_EQ(o->GetVisible(), 1);
            // With 12 meridians and 6 rings, the stump has five full rings and an apex, 61 points,
            // and the pontic four full rings and two poles, 50.
            EXPECT_EQ(mesh->GetNumPoints(), o->GetName() == "Crown" ? 5 * 12 + 1 : 4 * 12 + 2);
        } else {
            EXPECT_EQ(o->GetStatus(), "ShapeBorder");
            EXPECT_EQ(o->GetVisible(), 0);
            // The border's kind follows its shape, 0 for the stump and 1 for the pontic, so a
            // later rebuild can tell them apart.
            EXPECT_EQ(o->m_nScanGridSize, o->GetName() == "Crown" ? 0 : 1);
        }
    }
    EXPECT_EQ(meshes, 2);
    EXPECT_TRUE(log.Contains("Meshing: "));
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");

    doc.m_Undo.Undo();
    objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    // Joined, the two texts are empty only if both are: these are the original shapes and not
    // meshes or borders.
    EXPECT_EQ(objects[0]->GetStatus() + objects[1]->GetStatus(), "");
}

TEST_F(MeshShapesCommand, KeepsTheShapesAndReportsFailures)
{
    CObjPtCloud* stump = AddShape(false, "Crown");
    auto* bad = new CObjPtCloud;
    // Two meridians are too few to mesh, so this object fails while the other one succeeds.
    MakeStumpShape(*bad, 2, 4);
    doc.AddObject(nullptr, bad, 0);
    bad->SetName("Thin");
    AnswerKeepOldData(true);
    log.services.ui.ExpectMessage("Error meshing object Thin");
    Run({stump, bad});
    // Both sources stay, and only the good one adds a mesh and a border: 2 + 2. The failure
    // neither stops the command nor undoes the other result.
    EXPECT_EQ(Objects().size(), 4u);
    ASSERT_EQ(log.services.ui.Messages().size(), 1u);
    EXPECT_EQ(log.services.ui.Messages()[0], "Error meshing object Thin");

    // Cancel changes nothing.
    namespace dlg = orvena::platform::dlg;
    // Returning false from the answer stands for Cancel.
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    Run({stump});
    EXPECT_EQ(Objects().size(), 4u);
}

}   // namespace
