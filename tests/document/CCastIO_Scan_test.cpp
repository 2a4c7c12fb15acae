// The scan import: a synthetic jaw with the defects a scanner leaves,
// written to mesh files and read back ready for the tray construction; the
// files it refuses; the reduction of fine scans; the colour transfer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "OrderTestSupport.h"
#include "document/CORVAExportData.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

// The kinds of file that Write can produce. The file name has to carry the matching extension, as
// ImportScan is given only the path.
enum class Format { BinarySTL, PLY, OBJ };

// The border loops of a mesh, as their point counts.
std::vector<int> BorderLoops(CObjTriMesh& mesh)
{
    // GetMeshBoundaries hands over one allocated cloud per loop, and the caller has to delete
    // them. Only the sizes are kept, so the result owns nothing.
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, 0);
    std::vector<int> sizes;
    for (CObjPtCloud* loop : loops) {
        sizes.push_back(loop->GetNumPoints());
        delete loop;
    }
    return sizes;
}

int PartCount(CObjTriMesh& mesh)
{
    // Labelling runs on a copy so that it cannot alter the mesh under test. It yields one count
    // per part, so the length of the list is the number of parts.
    std::vector<int32_t> counts;
    CObjTriMesh copy(mesh);
    CORVAMeshFunc().LabelParts(copy, counts);
    return static_cast<int>(counts.size());
}

uint64_t PositionKey(const CORVAPt& p)
{
    // Copying the bytes reads the float's bits without breaking the aliasing rules.
    uint32_t x, y, z;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    std::memcpy(&z, &p.z, 4);
    return (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(y) << 21) ^ z;
}

// Fixture that builds a fresh jaw for every test, so a test may damage or paint it freely.
class ScanImport : public OrderFixture {
protected:
    ScanImport()
    {
        // Set explicitly so that the results do not depend on the default of this setting.
        app.m_Settings.m_fDefImpRedTol = 0.01f;
        jaw = MakeSyntheticJaw(20000);
        // Taken before any defects are added, so it describes only the jaw's own opening.
        base = BorderLoops(jaw);
    }

    // Writes the mesh into the test folder and returns the path. A failed write is reported with
    // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    std::string Write(CObjTriMesh& mesh, const std::string& name, Format format)
    {
        const std::string path = (Folder() / name).string();
        CORVAExportData writer;
        // Starts as a failure, so a format without a case below would not pass as written.
        int result = -1;
        switch (format) {
        case Format::BinarySTL:
            result = writer.WriteBinarySTL(path, mesh);
            break;
        case Format::PLY:
            result = writer.WritePLYMesh(path, mesh, true);
            break;
        case Format::OBJ:
            result = writer.WriteOBJ(path, mesh);
            break;
        }
        EXPECT_EQ(result, 0) << name;
        return path;
    }

    // The "filled f/k" line of the last import: {f, k}, or {-1, -1}.
    std::pair<int, int> FilledLine() const
    {
        // The search runs from the end because the log may hold several imports. "  filled 3/4
        // holes" gives {3, 4}; without such a line both values stay -1.
        const std::string& text = capture.Text();
        const size_t at = text.rfind("  filled ");
        int f = -1, k = -1;
        if (at != std::string::npos)
            std::sscanf(text.c_str() + at, "  filled %d/%d holes", &f, &k);
        return {f, k};
    }

    // What every successful import leaves: one part, a clean oriented
    // surface, and as many open loops as the log admits.
    void ExpectClean(CObjTriMesh& mesh, bool filled, int holesLeft)
    {
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented)
            << check.Describe();
        EXPECT_EQ(PartCount(mesh), 1);
        const std::vector<int> loops = BorderLoops(mesh);
        // One loop is the open base and the rest are holes. Two holes left unfilled therefore make
        // three loops.
        EXPECT_EQ(static_cast<int>(loops.size()), 1 + holesLeft);
        // The second number in the log counts every loop found, the base included. With 3/4 the
        // difference is 1, the base alone. An import without filling writes no such line, so there
        // is nothing to compare.
        if (filled) {
            const auto [f, k] = FilledLine();
            EXPECT_EQ(static_cast<int>(loops.size()), k - f) << capture.Text();
        }
    }

    // The undamaged jaw at first; tests add defects and colours to it before writing it.
    CObjTriMesh jaw;
    // Point counts of the border loops of the undamaged jaw.
    std::vector<int> base;
};

TEST_F(ScanImport, ColouredJawImportsAsOnePartOpenOnlyAtItsBaseWithColouredPatches)
{
    // The loop counts below hold only if the jaw starts with exactly one opening.
    ASSERT_EQ(base.size(), 1u);
    const ScanDefects defects = AddScanDefects(jaw, 3);
    ASSERT_EQ(defects.holes, 3);
    PaintJaw(jaw);
    // The reference for the colour check, copied after the defects and the paint so that it
    // matches what goes into the file.
    const CObjTriMesh scanned(jaw);
    const std::string path = Write(jaw, "jaw.ply", Format::PLY);

    // The import fills the caller's mesh and must leave the document's object list alone, so the
    // count is compared afterwards.
    const int objects = doc.GetObjects().GetCount();
    CObjTriMesh mesh;
    ASSERT_EQ(CCastIO().ImportScan(path, mesh, true), CCastIO::Ok);
    EXPECT_EQ(doc.GetObjects().GetCount(), objects);
    EXPECT_EQ(mesh.m_bVertexColors, 1);
    EXPECT_TRUE(capture.Contains("Preprocessing scan...\n"));
    EXPECT_TRUE(capture.Contains("  CSVC deleted 0 tris\n")) << capture.Text();
    EXPECT_TRUE(capture.Contains("  RMO deleted 3 tris\n")) << capture.Text();
    // Four loops were found, the three holes and the base, and the base stays open.
    EXPECT_TRUE(capture.Contains("  filled 3/4 holes\n")) << capture.Text();
    EXPECT_FALSE(capture.Contains("reduced from"));
    ExpectClean(mesh, true, 0);
    // The base keeps its number of border points, so it was neither partly filled nor trimmed.
    EXPECT_EQ(BorderLoops(mesh), base);
    EXPECT_EQ(view.GetCursorMode(), 0);

    // Scanned vertices keep their colour; patch vertices take the colour of
    // the nearest scanned vertex, which lies within 2 mm. The vertex in the
    // middle of each hole is no longer part of the scan.
    std::unordered_map<uint64_t, uint32_t> colours;
    std::vector<CORVAPt> used;
    // Marks the points that some triangle uses. Points without a triangle would otherwise count as
    // scanned and could win the search for the nearest colour.
    std::vector<char> isUsed(scanned.m_vPoints.size(), 0);
    for (const CORVAMeshTri& tri : scanned.m_vTriangles)
        for (int c = 0; c < 3; ++c)
            isUsed[static_cast<size_t>(tri.Corner(c))] = 1;
    for (size_t i = 0; i < scanned.m_vPoints.size(); ++i)
        if (isUsed[i]) {
            colours[PositionKey(scanned.m_vPoints[i])] = scanned.m_vPoints[i].colour;
            used.push_back(scanned.m_vPoints[i]);
        }
    int patchVertices = 0;
    for (const CORVAPt& v : mesh.m_vPoints) {
        // An exact match of position marks a scanned vertex. Whatever is not found must have been
        // created by the filling and is checked against its nearest neighbour.
        const auto known = colours.find(PositionKey(v));
        if (known != colours.end()) {
            ASSERT_EQ(v.colour, known->second);
            continue;
        }
        ++patchVertices;
        // A plain search over all used points, independent of how the import does it. Distances
        // stay squared until the 2 mm check, where the root is taken.
        float best = std::numeric_limits<float>::max();
        uint32_t colour = 0;
        for (const CORVAPt& s : used) {
            const float d = (s.x - v.x) * (s.x - v.x) + (s.y - v.y) * (s.y - v.y) + (s.z - v.z) * (s.z - v.z);
            if (d < best) {
                best = d;
                colour = s.colour;
            }
        }
        ASSERT_LE(std::sqrt(best), 2.0f);
        EXPECT_EQ(v.colour, colour);
    }
    // Without this the test could pass with no patch vertex ever examined.
    EXPECT_GT(patchVertices, 0);
}

TEST_F(ScanImport, EachFormatAndCaseOfExtensionReads)
{
    const ScanDefects defects = AddScanDefects(jaw, 2);
    struct Case {
        const char* name;
        Format format;
        bool fill;
    };
    // The names mix upper and lower case in the extension. One case leaves the filling off, so its
    // two holes must still be open and the log must have no "filled" line.
    for (const Case& c : {Case{"Model.STL", Format::BinarySTL, true}, Case{"model.Obj", Format::OBJ, true},
                          Case{"scan.ply", Format::PLY, false}, Case{"UPPER.PLY", Format::PLY, true}}) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        const std::string path = Write(jaw, c.name, c.format);
        CObjTriMesh mesh;
        ASSERT_EQ(CCastIO().ImportScan(path, mesh, c.fill), CCastIO::Ok);
        ExpectClean(mesh, c.fill, c.fill ? 0 : defects.holes);
        EXPECT_EQ(capture.Contains("  filled "), c.fill);
    }
}

TEST_F(ScanImport, AFileThatCannotBeReadFailsAndLeavesEverythingAsItWas)
{
    // Serves only as the source of good.xyz. That copy has valid contents, so its refusal can only
    // be due to the extension.
    const std::string stl = Write(jaw, "good.stl", Format::BinarySTL);
    std::filesystem::copy_file(stl, Folder() / "good.xyz");
    std::ofstream(Folder() / "junk.stl") << "this is not a mesh\n";
    // The header promises 100 vertices and 10 faces, but a single vertex follows, so the data ends
    // early.
    std::ofstream(Folder() / "short.ply") << "ply\nformat ascii 1.0\nelement vertex 100\nproperty float x\n"
                                             "property float y\nproperty float z\nelement face 10\n"
                                             "property list uchar int vertex_indices\nend_header\n0 0 0\n";
    // With one object present, the count of 1 below shows that a failed import neither adds nor
    // removes anything.
    doc.AddObject(nullptr, MakeOrderMesh("before", false).release(), 0);
    // Neither "absent.stl" nor "noextension" exists on disk; the other three do and fail on their
    // extension or contents.
    for (const char* name : {"absent.stl", "good.xyz", "junk.stl", "short.ply", "noextension"}) {
        SCOPED_TRACE(name);
        CObjTriMesh mesh;
        EXPECT_EQ(CCastIO().ImportScan((Folder() / name).string(), mesh, true), CCastIO::Failed);
        // The caller's mesh must not be left half filled, even when reading stops partway.
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(mesh.GetNumTriangles(), 0);
        EXPECT_EQ(doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(view.GetCursorMode(), 0);
        std::string status;
        // The status text must be back to its idle wording after a failure too.
        app.GetStatusText(status, 0);
        EXPECT_EQ(status, "Ready");
    }
}

TEST_F(ScanImport, OnlyScansFinerThanTwoTenthsOfAMillimetreAreReduced)
{
    struct Case {
        float spacing;
        bool reduced;
    };
    // The two spacings lie on either side of the 0.2 mm limit.
    for (const Case& c : {Case{0.15f, true}, Case{0.25f, false}}) {
        SCOPED_TRACE(c.spacing);
        capture.Clear();
        // 60 by 60 cells with two triangles each make the 7200 triangles expected below.
        CObjTriMesh sheet = MakeWavyGrid(60, 60, c.spacing, 0.001f);
        const std::string path = Write(sheet, "sheet.stl", Format::BinarySTL);
        CObjTriMesh mesh;
        ASSERT_EQ(CCastIO().ImportScan(path, mesh, false), CCastIO::Ok);
        EXPECT_EQ(capture.Contains("  reduced from 7200 to "), c.reduced) << capture.Text();
        if (c.reduced) {
            // It is not enough that the log claims a reduction: fewer than 3600 triangles may
            // remain.
            EXPECT_LT(mesh.GetNumTriangles(), 7200 / 2);
        } else {
            EXPECT_EQ(mesh.GetNumTriangles(), 7200);
        }
        // The sheet's outer edge takes the place of the jaw's base as the one open loop.
        ExpectClean(mesh, false, 0);
    }
}

TEST_F(ScanImport, HolesCountAsFilledOnlyWhenTheyClosed)
{
    // The mesh is held by value and the cases are not const, because Write takes a mesh it may
    // modify.
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        const char* line;
    };
    // The sphere has no border at all, hence 0/0. In the two grids the outer edge counts as a loop
    // but stays open, so one of two is filled.
    Case cases[] = {
        {"closed", MakeSphere(12, 24), "  filled 0/0 holes\n"},
        // The split of the bow-tie vertex joins the two holes into one.
        {"bow-tie", MakeGridWithTouchingHoles(12, 12, 3, 3, 2), "  filled 1/2 holes\n"},
        {"square", MakeGridWithHole(12, 12, 4, 4, 3, 2), "  filled 1/2 holes\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        const std::string path = Write(c.mesh, std::string(c.name) + ".stl", Format::BinarySTL);
        CObjTriMesh mesh;
        ASSERT_EQ(CCastIO().ImportScan(path, mesh, true), CCastIO::Ok);
        if (c.line) {
            EXPECT_TRUE(capture.Contains(c.line)) << capture.Text();
        }
        const auto [f, k] = FilledLine();
        // Makes sure the line was found. Otherwise -1 minus -1 would give 0 and agree with the
        // closed sphere by accident.
        ASSERT_GE(f, 0);
        const std::vector<int> loops = BorderLoops(mesh);
        EXPECT_EQ(static_cast<int>(loops.size()), k - f) << capture.Text();
        // ExpectClean does not fit here, as it wants one open loop and the sphere has none. This
        // check also leaves out vertexManifold.
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented)
            << check.Describe();
    }
}

TEST(ScanColours, VerticesTakeTheNearestScannedColourWithinTheDistanceOrTheMean)
{
    CObjPtCloud cloud;
    struct Source {
        float x;
        uint32_t colour;
    };
    // The mean per byte by integer division: red (10 + 11 + 0) / 3 = 7,
    // green (0 + 0 + 255) / 3 = 85, blue (1 + 2 + 2) / 3 = 1.
    for (const Source& s : {Source{0, 0xFF0A0001u}, Source{10, 0x000B0002u}, Source{20, 0x0000FF02u}}) {
        CORVAPt p;
        p.x = s.x;
        p.colour = s.colour;
        cloud.m_vPoints.push_back(p);
    }
    // The points went straight into the vector, so the box is computed once they are all in and
    // before the cloud is used.
    cloud.ComputeBoundingBox();
    struct Case {
        float x, y;
        uint32_t colour;
    };
    // The second vertex is sqrt(1.5 * 1.5 + 1 * 1), about 1.8, from the point at 10 and so within
    // 2. The third is 1.5 from the point at 20 and 8.5 from the one at 10. The mean 7, 85, 1 is
    // 07, 55, 01 in hex.
    const Case cases[] = {
        {0.0f, 0.0f, 0x000A0001u},    // on a point: its colour, top byte cleared
        {11.5f, 1.0f, 0x000B0002u},   // within 2 of one point
        {18.5f, 0.0f, 0x0000FF02u},   // nearer to the third than the second
        {5.0f, 0.0f, 0x00075501u},    // 5 from the nearest: the mean
        {0.0f, 30.0f, 0x00075501u},
    };
    CObjTriMesh mesh;
    for (const Case& c : cases) {
        CORVAPt v;
        v.x = c.x;
        v.y = c.y;
        // A colour that no case expects, so a vertex the transfer skipped shows up as a failure.
        v.colour = 0x00123456u;
        mesh.m_vPoints.push_back(v);
    }
    CCastIO().TransferVertexColours(mesh, cloud, 2.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(mesh.m_vPoints[i].colour, cases[i].colour) << i;
}

}   // namespace
