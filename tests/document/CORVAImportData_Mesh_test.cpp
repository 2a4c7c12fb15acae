/*
 * Checks the mesh readers for STL, PLY and OBJ and the loading of files by extension. Each test
 * builds a file's bytes in memory, writes them to a scratch folder, reads them into a CObjTriMesh
 * and compares points, corner indices, colours and the reason for a failure. The ImportTest
 * fixture does the writing and reading in one helper and records what the importer reports to the
 * file host. Tables of BadFile rows, good files among them, run through one parameterised test per
 * format. The last tests use files of megabytes, where the work is split into blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

using namespace orvena::test;
using orvena::platform::MsgResult;

// Takes the place of the application's file host and only notes what it is told. The folder is
// overwritten by each call, while the recent files pile up in the order of the calls, so a test
// can check both which files were reported and in what order.
class RecordingHost : public orvena::document::FileHost {
public:
    void SetDataPath(const std::string& folder) override { dataPath = folder; }
    void AddRecentFile(const std::string& path) override { recent.push_back(path); }
    std::string dataPath;
    std::vector<std::string> recent;
};

class ImportTest : public DocumentFixture {
protected:
    // InstallFileHost returns the host it replaces. It is kept and put back in the destructor,
    // because the installed pointer would otherwise outlive `host`, which is a member of this
    // fixture.
    ImportTest() { previous = orvena::document::InstallFileHost(&host); }
    ~ImportTest() override { orvena::document::InstallFileHost(previous); }

    // Reads a file written from `bytes` with the given reader.
    int Read(int (CORVAImportData::*reader)(const std::string&, CObjTriMesh&), const std::string& name,
             const std::string& bytes, CObjTriMesh& mesh)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        CORVAImportData importer;
        const int r = (importer.*reader)(path, mesh);
        // The importer ends with this call, so its reason is copied into the fixture, where tests
        // can read it after Read has returned.
        lastError = importer.GetLastError();
        return r;
    }

    RecordingHost host;
    orvena::document::FileHost* previous = nullptr;
    std::string lastError;
};

// Lists the point indices of all triangles in file order, three per triangle, so a test can
// compare the whole connectivity with one vector.
std::vector<int32_t> Corners(const CObjTriMesh& mesh)
{
    std::vector<int32_t> c;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        c.insert(c.end(), {t.i0, t.i1, t.i2});
    return c;
}

// ---- binary STL ----------------------------------------------------------------------

TEST_F(ImportTest, BinarySTLWeldsSharedCornersInOrderOfFirstAppearance)
{
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadSTL, "two.stl", BinarySTL(TwoTriangles()), mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 4);
    // The second triangle reuses points 1 and 2 of the first and brings one new corner, which gets
    // the next free number: 1, 3, 2. The six corners of the file leave four points.
    EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
    ASSERT_NE(mesh.GetMeshEdges(), nullptr);
    // The edge between points 1 and 2 is the one both triangles have in common, so the neighbour
    // of triangle 0 across it is triangle 1.
    EXPECT_EQ(mesh.GetMeshEdges()->GetNeighbour(0, 1), &mesh.m_vTriangles[1]);
    EXPECT_FLOAT_EQ(mesh.m_vTriangles[0].nz, 1.0f);   // normals recomputed, the file's zeros ignored
    EXPECT_FLOAT_EQ(mesh.m_vPoints[0].nz, 1.0f);
    EXPECT_EQ(mesh.m_vPoints[3].colour, CORVAPt::DefaultColour);
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[1], 1.0f);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Loading data...", "Processing...", "Ready"}));
    // The bar ends at 0 (the application drops a repeated value, so it may not be sent again).
    const std::vector<int> progress = services.status.Progress();
    EXPECT_TRUE(progress.empty() || progress.back() == 0);
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

TEST_F(ImportTest, BinarySTLIsRecognisedByItsLengthNotItsHeader)
{
    CObjTriMesh mesh;
    // The header begins with "solid" as a text file would. What decides is the size: 80 bytes of
    // header, 4 of count and 2 records of 50 give 184, which is the length of the file.
    ASSERT_EQ(Read(&CORVAImportData::ReadSTL, "solid.stl", BinarySTL(TwoTriangles(), "solid looks like text"), mesh),
              0);
    EXPECT_EQ(mesh.GetNumTriangles(), 2);
}

TEST_F(ImportTest, WeldingIsExactAndTreatsSignedZerosAsEqual)
{
    const float x = 1.0f;
    // The nearest float above 1. A weld with any tolerance would merge the two corners; an exact
    // one keeps them apart as points 0 and 3.
    const float xNext = std::nextafter(x, 2.0f);
    std::vector<Tri> tris = {Tri{{x, 0, 0}, {0, 1, 0}, {0.0f, 0, 1}}, Tri{{xNext, 0, 0}, {0, 1, 0}, {-0.0f, 0, 1}}};
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadSTL, "bits.stl", BinarySTL(tris), mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 4);
    // The corners (0,1,0) are the same bit for bit. The last ones differ only in the sign of a
    // zero, so comparing raw bytes would give five points instead of four.
    EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 1, 2, 3, 1, 2}));
}

TEST_F(ImportTest, DegenerateTrianglesStayAsTheyAre)
{
    std::vector<Tri> tris = {Tri{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, Tri{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadSTL, "degenerate.stl", BinarySTL(tris), mesh), 0);
    // The first triangle has one position three times and becomes 0, 0, 0; the second is a line
    // with three distinct points. Neither is removed, so triangle numbers still match the records
    // of the file.
    EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 0, 0, 1, 2, 3}));
}

TEST_F(ImportTest, LargeBinarySTLGivesTheSameMeshOnOneThreadAndOnMany)
{
    // A grid with shared corners, enough records for several parallel blocks.
    std::vector<Tri> tris;
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 150; ++i) {
            // A step of 0.125 is exact in a float, so x + 0.125 has the same bits as the next
            // column's x. With a step such as 0.1 neighbouring quads could miss each other in the
            // exact weld and the point count below would not hold.
            const float x = static_cast<float>(i) * 0.125f, y = static_cast<float>(j) * 0.125f;
            tris.push_back(Tri{{x, y, 0}, {x + 0.125f, y, 0}, {x, y + 0.125f, 0}});
            tris.push_back(Tri{{x + 0.125f, y, 0}, {x + 0.125f, y + 0.125f, 0}, {x, y + 0.125f, 0}});
        }
    const std::string bytes = BinarySTL(tris);
    CObjTriMesh many;
    ASSERT_EQ(Read(&CORVAImportData::ReadSTL, "grid.stl", bytes, many), 0);
    orvena::objects::SetMeshLoopThreadOverride(1);
    CObjTriMesh one;
    const int r = Read(&CORVAImportData::ReadSTL, "grid.stl", bytes, one);
    // The override is global. It is set back before the ASSERT, because a failed ASSERT leaves the
    // test at once and the following tests would go on with one thread.
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_EQ(r, 0);
    // 150 x 60 quads share their corners, which leaves 151 x 61 = 9211 points for 18000 triangles.
    EXPECT_EQ(many.GetNumPoints(), 151 * 61);
    EXPECT_EQ(Corners(many), Corners(one));
    for (int i = 0; i < many.GetNumPoints(); ++i)
        ASSERT_EQ(many.m_vPoints[i].x, one.m_vPoints[i].x);
}

// ---- ASCII STL -----------------------------------------------------------------------------

const char* AsciiFacet =
    "solid part\n"
    "  facet normal 0 0 1\n"
    "    outer loop\n"
    "      vertex 0 0 0\n"
    "      VERTEX 1 0 0\n"
    "      Vertex 0 1 0\n"
    "    endloop\n"
    "  endfacet\n"
    "endsolid part\n";

TEST_F(ImportTest, AsciiSTLReadsVertexLinesInAnyCase)
{
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadSTL, "text.stl", AsciiFacet, mesh), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    // The text reader announces the size of the file first, which also shows that ReadSTL took the
    // text path here and not the binary one.
    EXPECT_EQ(services.status.Texts(0).front(), "Loading text (" + std::to_string(std::strlen(AsciiFacet)) + " Bytes)");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

TEST_F(ImportTest, AsciiSTLCountsCornersOverTheWholeFile)
{
    std::string text;
    // Seven loose vertex lines and an eighth with a tab, with no facet or loop around them.
    // Corners are grouped in threes over the whole file: 8 / 3 gives two triangles and leaves two
    // corners over, which stay in the mesh as points.
    for (int i = 0; i < 7; ++i)
        text += "vertex " + std::to_string(i) + " 0 0\n";
    text += "vertex\t9 9 9\n";   // a tab after the keyword is white space too
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadASCIISTL, "eight.stl", text, mesh), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 2);
    EXPECT_EQ(mesh.GetNumPoints(), 8);   // the last two corners belong to no triangle
}

// One input with its expected outcome, for good files as well as bad ones. An empty `reason` means
// different things to its users: the STL test then only asks for some reason after a failure,
// while the PLY and OBJ tests compare it literally, so there a failing row has to state its text
// or null.
struct BadFile {
    const char* name;
    std::string bytes;
    int expected;
    int triangles;             // when expected is 0
    const char* reason = "";   // GetLastError after the read; null: not checked
};

class STLInput : public ImportTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(STLInput, ReadSTL)
{
    const BadFile& c = GetParam();
    CObjTriMesh mesh;
    EXPECT_EQ(Read(&CORVAImportData::ReadSTL, "case.stl", c.bytes, mesh), c.expected) << c.name;
    if (c.expected == 0) {
        EXPECT_EQ(mesh.GetNumTriangles(), c.triangles) << c.name;
        EXPECT_TRUE(lastError.empty()) << c.name;
    } else {
        EXPECT_FALSE(lastError.empty()) << c.name;
        if (c.reason && *c.reason) {
            EXPECT_EQ(lastError, c.reason) << c.name;
        }
        // A failed read shows its reason as the last status text, with no "Ready" after it, and
        // leaves the mesh without points, so a caller cannot mistake a half-read file for a mesh.
        EXPECT_EQ(services.status.Texts(0).back(), lastError);
        EXPECT_EQ(mesh.GetNumPoints(), 0) << c.name;
    }
}

// A linear congruential generator with a fixed start, so every run reads the same bytes and a
// failure can be repeated. The top byte is taken because the low bits of such a generator repeat
// after a short period.
std::string Garbage(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::vector<BadFile> STLCases()
{
    // 184 bytes: the base for the rows that are cut, lengthened or given another count. The binary
    // form needs 84 + 50 x count bytes exactly, so a count of 3 would need 234, and both 177 and
    // 185 bytes fail.
    const std::string two = BinarySTL(TwoTriangles());
    std::vector<Tri> nan = TwoTriangles();
    // The value sits in the last record and the infinity below in the first, so both ends of the
    // file are covered by the check for finite numbers.
    nan[1].b[2] = std::numeric_limits<float>::quiet_NaN();
    std::vector<Tri> inf = TwoTriangles();
    inf[0].a[0] = std::numeric_limits<float>::infinity();
    // Rows with embedded zero bytes pass an explicit length, since a string built from a plain
    // literal would stop at the first zero. In the row with loops of four and two vertices the
    // total of six would divide evenly into triangles, so only a count per loop finds the error;
    // the reason names the line of "outer loop", not that of the surplus vertex. 1e39 is a valid
    // number in text but lies beyond the largest float, about 3.4e38.
    return {
        {"empty file", "", -1, 0, "The file is empty"},
        {"header only, count 0", BinarySTL({}), -1, 0},
        {"solid without facets", "solid x\nendsolid x\n", -1, 0},
        {"text that is not STL", "Hello, this is a letter.\nNothing here.\n", -1, 0},
        {"UTF-16 text with byte-order mark", std::string("\xff\xfes\0o\0l\0i\0d\0\n\0", 14), -1, 0,
         "The file is UTF-16 text; this encoding is not read (save it as ASCII or UTF-8)"},
        {"UTF-16 text without byte-order mark", std::string("s\0o\0l\0i\0d\0 \0x\0\n\0", 16), -1, 0,
         "The file is UTF-16 text; this encoding is not read (save it as ASCII or UTF-8)"},
        {"binary whose count does not fit, no zero byte", std::string(204, '\x41'), -1, 0},
        {"garbage without zero bytes", std::string(3000, '\x7f') + "\x80\x81\xfe", -1, 0},
        {"tabs between tokens",
         "solid\n facet normal 0 0 1\n  outer loop\n\tvertex\t0 0 0\n\tvertex 1\t0\t0\n"
         "vertex\t0 1 0\n  endloop\n endfacet\nendsolid\n",
         0, 1},
        {"CR-only line ends",
         "solid\r facet normal 0 0 1\r outer loop\r vertex 0 0 0\r vertex 1 0 0\r"
         " vertex 0 1 0\r endloop\r endfacet\rendsolid\r",
         0, 1},
        {"loop with four vertices",
         "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
         "vertex 0 1 0\nvertex 1 1 0\nendloop\nendfacet\nfacet normal 0 0 1\nouter loop\n"
         "vertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\nendsolid\n",
         -1, 0, "Line 3: the loop holds 4 vertices instead of 3"},
        {"loop with two vertices",
         "solid\nfacet normal 0 0 1\n OUTER LOOP\nvertex 0 0 0\nvertex 1 0 0\nendloop\n"
         "endfacet\nendsolid\n",
         -1, 0, "Line 3: the loop holds 2 vertices instead of 3"},
        {"loop without its end", "solid\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\n", -1, 0,
         "Line 2: the loop holds 4 vertices instead of 3"},
        {"truncated record", two.substr(0, two.size() - 7), -1, 0},
        {"one byte too many", two + "x", -1, 0},
        {"count of four billion", BinarySTL(TwoTriangles(), "binary", 0xFFFFFFFFll), -1, 0},
        {"count larger than the records", BinarySTL(TwoTriangles(), "binary", 3), -1, 0},
        {"random bytes", Garbage(4000), -1, 0},
        {"not a number", BinarySTL(nan), -1, 0},
        {"infinity", BinarySTL(inf), -1, 0},
        {"vertex with two numbers", "solid\nvertex 1 2\nendsolid\n", -1, 0},
        {"vertex with nan", "vertex nan 0 0\nvertex 1 0 0\nvertex 0 1 0\n", -1, 0},
        {"vertex with overflow", "vertex 1e39 0 0\nvertex 1 0 0\nvertex 0 1 0\n", -1, 0},
    };
}

// The instances are numbered, not named, which is why each check in the test prints the row's
// name.
INSTANTIATE_TEST_SUITE_P(Cases, STLInput, ::testing::ValuesIn(STLCases()));

TEST_F(ImportTest, MissingFileFails)
{
    // One importer serves several failed reads in a row; a failure leaves it usable for the next
    // call.
    CORVAImportData importer;
    CObjTriMesh mesh;
    EXPECT_EQ(importer.ReadSTL(dir.File("missing.stl"), mesh), -1);
    EXPECT_EQ(importer.ReadASCIISTL(dir.File("missing.stl"), mesh), -1);
    EXPECT_EQ(importer.ReadPLY(dir.File("missing.ply"), mesh), -1);
    EXPECT_EQ(importer.ReadOBJ(dir.File("missing.obj"), mesh), -1);
}

// ---- PLY ------------------------------------------------------------------------------------

std::string PLYHeader(bool ascii, const std::string& vertexProps, int nv, int nf,
                      const std::string& faceProp = "property list uchar int vertex_indices\n")
{
    return std::string("ply\nformat ") + (ascii ? "ascii" : "binary_little_endian") + " 1.0\nelement vertex " +
           std::to_string(nv) + "\n" + vertexProps + "element face " + std::to_string(nf) + "\n" + faceProp +
           "end_header\n";
}

// Three floats, so 12 bytes per vertex in a binary body; the filler lengths in the rows below are
// worked out from this.
const std::string XYZ = "property float x\nproperty float y\nproperty float z\n";

// Writes 13 bytes: the count byte and always three indices. The count may differ from three on
// purpose: 4 announces a corner that the caller either adds or leaves out, and 2 makes a face too
// small to be a triangle.
std::string BinaryTriangle(int a, int b, int c, uint8_t count = 3)
{
    std::string s(1, static_cast<char>(count));
    Put<int32_t>(s, a);
    Put<int32_t>(s, b);
    Put<int32_t>(s, c);
    return s;
}

TEST_F(ImportTest, BinaryPLYWithFourColourBytesUsesTheFirstThree)
{
    std::string f =
        PLYHeader(false, XYZ + "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n",
                  3, 1);
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        for (float v : p[i])
            Put<float>(f, v);
        // The fourth byte belongs to alpha. Each vertex takes 12 + 4 = 16 bytes, so a reader that
        // left alpha out of the record size would be one byte off at the second vertex and two at
        // the third.
        f += std::string("\x10\x20\x30\xff", 4);
    }
    f += BinaryTriangle(0, 1, 2);
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "c.ply", f, mesh), 0);
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    // Red is the highest of the three colour bytes: 0x10, 0x20, 0x30 give 0x00102030, and alpha
    // does not reach the top byte.
    EXPECT_EQ(mesh.m_vPoints[2].colour, 0x00102030u);
    EXPECT_FLOAT_EQ(mesh.m_vPoints[1].x, 1.0f);
    EXPECT_EQ(mesh.m_bVertexColors, 1);
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);   // the PLY reader builds no adjacency
    EXPECT_FLOAT_EQ(mesh.m_vTriangles[0].nz, 1.0f);
}

TEST_F(ImportTest, BinaryPLYLayoutsByFloatCount)
{
    // Records as the properties describe them: unused floats skipped by
    // size; a 4-byte face count field; view-frame numbers after each face.
    for (int floats : {4, 5, 6}) {
        // With 4, 5 or 6 floats a vertex takes 16, 20 or 24 bytes. The extra ones are filled with
        // 9, a value no coordinate has, so a wrong record size would show up in the points or in
        // the face that follows.
        std::string props = XYZ;
        for (int k = 3; k < floats; ++k)
            props += "property float q" + std::to_string(k) + "\n";
        std::string f = PLYHeader(false, props, 3, 1,
                                  "property list int int vertex_indices\nproperty int32 viewframenumber\n");
        const float p[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
        for (int i = 0; i < 3; ++i) {
            for (float v : p[i])
                Put<float>(f, v);
            for (int k = 3; k < floats; ++k)
                Put<float>(f, 9.0f);
        }
        Put<int32_t>(f, 3);
        Put<int32_t>(f, 0);
        Put<int32_t>(f, 1);
        Put<int32_t>(f, 2);
        // The value of viewframenumber, which follows the corners. It belongs to the face record
        // and must not be taken for a corner index.
        Put<int32_t>(f, 77);
        CObjTriMesh mesh;
        ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "layout.ply", f, mesh), 0) << floats << ": " << lastError;
        EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 1, 2})) << floats;
        EXPECT_FLOAT_EQ(mesh.m_vPoints[2].y, 2.0f) << floats;
        EXPECT_EQ(mesh.m_bVertexColors, 0);
    }
}

TEST_F(ImportTest, AsciiPLYColoursAreReadAsTheirPropertiesSay)
{
    const std::string rgb = "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    const std::string normal = "property float nx\nproperty float ny\nproperty float nz\n";
    CObjTriMesh withNormal;
    ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "n.ply",
                   PLYHeader(true, XYZ + normal + rgb, 3, 1) +
                       "0 0 0 0 0 1 255 0 0\n1 0 0 0 0 1 0 255 0\n0 1 0 0 0 1 1 2 259\n3 0 1 2\n",
                   withNormal),
              0)
        << lastError;
    // The normal stands between position and colour, so the colour columns have to be found by
    // property name, not by their place after z.
    EXPECT_EQ(withNormal.m_vPoints[0].colour, 0x00FF0000u);
    EXPECT_EQ(withNormal.m_vPoints[1].colour, 0x0000FF00u);
    // The blue value is 259 = 0x103, which does not fit a byte; its low byte 3 is kept.
    EXPECT_EQ(withNormal.m_vPoints[2].colour, 0x00010203u);   // low bytes
    EXPECT_EQ(withNormal.m_bVertexColors, 1);

    // Red, green, blue and alpha without normals.
    CObjTriMesh withoutNormal;
    // substr(4) removes the header's own "ply" line, and an upper-case one with blanks around it
    // takes its place: the first line is matched without regard to case or surrounding blanks.
    ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "c.ply",
                   " PLY \n" + PLYHeader(true, XYZ + rgb + "property uchar alpha\n", 3, 1).substr(4) +
                       "0 0 0 9 8 7 255\n1 0 0 1 2 3 255\n0 1 0 4 5 6 255\n3 0 1 2\n",
                   withoutNormal),
              0)
        << lastError;
    EXPECT_EQ(withoutNormal.m_vPoints[0].colour, 0x00090807u);
    EXPECT_EQ(withoutNormal.m_vPoints[2].colour, 0x00040506u);
    EXPECT_EQ(withoutNormal.m_bVertexColors, 1);

    // Per-face colours go to the corners; without any colour the mesh is not
    // marked as coloured, whatever other uchar properties it has.
    CObjTriMesh faceColoured;
    ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "f.ply",
                   PLYHeader(true, XYZ + "property uchar flags\n", 3, 1,
                             "property list uchar int vertex_indices\n" + rgb) +
                       "0 0 0 1\n1 0 0 1\n0 1 0 1\n3 0 1 2 10 20 30\n",
                   faceColoured),
              0)
        << lastError;
    // Three values after the corners of the face: 10, 20, 30 are 0x0A, 0x14, 0x1E. The vertices'
    // uchar `flags` is not a colour and has no part in it.
    EXPECT_EQ(faceColoured.m_vPoints[1].colour, 0x000A141Eu);
    EXPECT_EQ(faceColoured.m_bVertexColors, 1);
    CObjTriMesh plain;
    ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "p.ply",
                   PLYHeader(true, XYZ + "property uchar flags\n", 3, 1) + "0 0 0 1\n1 0 0 1\n0 1 0 1\n3 0 1 2\n",
                   plain),
              0);
    EXPECT_EQ(plain.m_vPoints[0].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(plain.m_bVertexColors, 0);
}

class PLYInput : public ImportTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PLYInput, ReadPLY)
{
    const BadFile& c = GetParam();
    CObjTriMesh mesh;
    EXPECT_EQ(Read(&CORVAImportData::ReadPLY, "case.ply", c.bytes, mesh), c.expected) << c.name;
    // An empty reason is compared as well, so a row that reads well also proves that no reason was
    // left behind.
    if (c.reason) {
        EXPECT_EQ(lastError, c.reason) << c.name;
    }
    if (c.expected == 0)
        EXPECT_EQ(mesh.GetNumTriangles(), c.triangles) << c.name;
    else
        EXPECT_EQ(mesh.GetNumPoints(), 0) << c.name;
}

// Three vertices (0,0,0), (1,0,0), (0,1,0) as big-endian doubles and one
// face with an int16 count and uint32 indices.
std::string BigEndianBody()
{
    std::string s;
    // Copies the bytes from last to first, which turns a value of a little-endian machine into
    // big-endian order. The body comes to 72 bytes of vertices, 2 of count and 12 of indices.
    auto be = [&s](const void* p, size_t n) {
        for (size_t i = n; i-- > 0;)
            s.push_back(static_cast<const char*>(p)[i]);
    };
    const double v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (double d : v)
        be(&d, 8);
    const int16_t n = 3;
    be(&n, 2);
    for (uint32_t i : {0u, 1u, 2u})
        be(&i, 4);
    return s;
}

// Vertices of flag, x, y, z, quality; a face of tag and corners; an edge.
std::string SkippedBody()
{
    // A vertex takes 1 + 12 + 8 = 21 bytes and the face 4 + 13 = 17, with 8 bytes of edge behind
    // it. None of the unused fields is announced in the data itself, so the reader has to work out
    // each size from the property types.
    std::string s;
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& v : p) {
        s.push_back('\x01');
        for (float f : v)
            Put<float>(s, f);
        Put<double>(s, 0.5);
    }
    Put<int32_t>(s, 7);
    s += BinaryTriangle(0, 1, 2);
    Put<int32_t>(s, 0);
    Put<int32_t>(s, 1);
    return s;
}

std::vector<BadFile> PLYCases()
{
    // The loop sets floats 0, 4 and 8 to 1 and the others to 0, which gives the vertices (1,0,0),
    // (0,1,0) and (0,0,1).
    std::string binary = PLYHeader(false, XYZ, 3, 1);
    for (int i = 0; i < 9; ++i)
        Put<float>(binary, static_cast<float>(i % 4 == 0));
    const std::string body = binary.substr(0, binary.size());
    // The same layout with one bad value: float 4 is the y of vertex 1, the vertex that the reason
    // has to name.
    std::string nanBody = PLYHeader(false, XYZ, 3, 1);
    for (int i = 0; i < 9; ++i)
        Put<float>(nanBody, i == 4 ? std::numeric_limits<float>::quiet_NaN() : 0.0f);
    return {
        {"valid binary", body + BinaryTriangle(0, 1, 2), 0, 1, ""},
        {"valid ascii", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 0, 1, ""},
        {"empty file", "", -1, 0, "Not a PLY file"},
        {"not ply", "plz\nend_header\n", -1, 0, "Not a PLY file"},
        {"no face element", "ply\nformat ascii 1.0\nelement vertex 1\n" + XYZ + "end_header\n0 0 0\n", -1, 0,
         "The PLY file has no vertices or no faces"},
        {"zero faces", PLYHeader(true, XYZ, 3, 0) + "0 0 0\n1 0 0\n0 1 0\n", -1, 0,
         "The PLY file has no vertices or no faces"},
        {"negative vertex count", PLYHeader(true, XYZ, -3, 1) + "3 0 1 2\n", -1, 0,
         "The PLY file has no vertices or no faces"},
        {"huge counts", PLYHeader(false, XYZ, 2000000000, 2000000000) + "xx", -1, 0,
         "The PLY file is shorter than its element counts"},
        {"huge ascii counts", PLYHeader(true, XYZ, 2000000000, 1) + "0 0 0\n", -1, 0,
         "The PLY file is shorter than its element counts"},
        {"truncated binary face", body + BinaryTriangle(0, 1, 2).substr(0, 9), -1, 0,
         "The PLY file ends before its last face"},
        {"binary index too large", body + BinaryTriangle(0, 1, 3), -1, 0, "Face 0 uses vertex 3, which does not exist"},
        {"binary negative index", body + BinaryTriangle(0, -1, 2), -1, 0,
         "Face 0 uses vertex -1, which does not exist"},
        {"binary quad cut short", body + BinaryTriangle(0, 1, 2, 4), -1, 0, "The PLY file ends before its last face"},
        {"binary quad as a fan", body + BinaryTriangle(0, 1, 2, 4) + std::string("\0\0\0\0", 4), 0, 2, ""},
        {"binary two corners", body + BinaryTriangle(0, 1, 2, 2), -1, 0, "Face 0 has fewer than three corners"},
        {"binary not a number", nanBody + BinaryTriangle(0, 1, 2), -1, 0,
         "Vertex 1 has a coordinate that is not a finite number"},
        {"big endian doubles, int16 count, uint indices",
         "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty double x\nproperty double y\n"
         "property double z\nelement face 1\nproperty list short uint vertex_indices\nend_header\n" +
             BigEndianBody(),
         0, 1, ""},
        {"no z property",
         PLYHeader(false, "property float x\nproperty float y\n", 3, 1) + std::string(24, '\0') +
             BinaryTriangle(0, 1, 2),
         -1, 0, "The PLY vertices have no z property"},
        {"no coordinates at all",
         PLYHeader(false, "property float u\n", 3, 1) + std::string(12, '\0') + BinaryTriangle(0, 1, 2), -1, 0,
         "The PLY vertices have no x, y, z property"},
        {"two colour bytes: no colour",
         PLYHeader(false, XYZ + "property uchar red\nproperty uchar green\n", 3, 1) + std::string(42, '\0') +
             BinaryTriangle(0, 1, 2),
         0, 1, ""},
        {"unused element and properties skipped by size",
         "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty uchar flag\nproperty float x\n"
         "property float y\nproperty float z\nproperty double quality\nelement face 1\nproperty int tag\n"
         "property list uint8 int32 vertex_indices\nelement edge 1\nproperty int a\nproperty int b\nend_header\n" +
             SkippedBody(),
         0, 1, ""},
        {"faces without vertex_indices", PLYHeader(false, XYZ, 3, 1, "property int n\n") + std::string(40, '\0'), -1, 0,
         "The PLY faces have no vertex_indices list"},
        {"ascii index too large", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", -1, 0,
         "Line 13: Face 0 uses vertex 3, which does not exist"},
        {"ascii negative index", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", -1, 0,
         "Line 13: Face 0 uses vertex -1, which does not exist"},
        {"ascii empty vertex line", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n\n0 1 0\n3 0 1 2\n", -1, 0,
         "Line 11: the vertex does not hold its properties"},
        {"ascii vertex line with two numbers", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n", -1, 0,
         "Line 11: the vertex does not hold its properties"},
        {"ascii face line that does not parse", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 x 2\n", -1, 0,
         "Line 13: the face does not hold its properties"},
        {"ascii face line short of its corners", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", -1, 0,
         "Line 13: the face does not hold its properties"},
        {"ascii quad and pentagon as fans",
         PLYHeader(true, XYZ, 5, 2) + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 2 0\n4 0 1 2 3\n5 0 1 2 3 4\n", 0, 5, ""},
        {"ascii tabs and CR-only line ends",
         "ply\rformat ascii 1.0\relement vertex 3\rproperty float x\r"
         "property float y\rproperty float z\relement face 1\r"
         "property list uchar int vertex_indices\rend_header\r"
         "0\t0\t0\r1 0 0\r0\t1 0\r3\t0 1 2\r",
         0, 1, ""},
        {"ascii missing face line", PLYHeader(true, XYZ, 3, 2) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", -1, 0,
         "The PLY file ends before its last face"},
        {"ascii missing vertex line", PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n", -1, 0,
         "The PLY file ends before its last vertex"},
        {"ascii infinity", PLYHeader(true, XYZ, 3, 1) + "inf 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", -1, 0,
         "Line 10: a vertex coordinate is not a finite number"},
        {"header without end", "ply\nformat ascii 1.0\nelement vertex 3\nelement face 1\n", -1, 0,
         "The PLY header has no end_header line"},
        {"random bytes", "ply\n" + Garbage(3000), -1, 0, "The PLY file has no vertices or no faces"},
    };
}

// The huge and negative counts in these rows have to be refused by comparing them with the size of
// the file, not by trying to read that many elements.
INSTANTIATE_TEST_SUITE_P(Cases, PLYInput, ::testing::ValuesIn(PLYCases()));

// ---- OBJ ------------------------------------------------------------------------------------

TEST_F(ImportTest, OBJFaceFormsAndFans)
{
    // Four vertices are known when the face line comes, so -4 counts back to the first of them and
    // -1 to the last; the positive numbers start at 1.
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    // Four or more corners: a fan over them in file order.
    for (const char* face : {"f 1 2 3 4", "f -4 -3 -2 -1", "f 1/1 2/2 3/3 4/4 # quad"}) {
        CObjTriMesh mesh;
        ASSERT_EQ(Read(&CORVAImportData::ReadOBJ, "f.obj", v + face + "\n", mesh), 0) << face << ": " << lastError;
        // A quad is split from its first corner: 0, 1, 2 and 0, 2, 3. The numbers after a slash
        // and the comment at the end of the line change nothing.
        EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 1, 2, 0, 2, 3})) << face;
    }
    for (const char* face : {"f 1//1 2//1 3//1", "f 1/1 2/2 3/3", "F 1 2 3", "f -4 -3 -2"}) {
        CObjTriMesh mesh;
        ASSERT_EQ(Read(&CORVAImportData::ReadOBJ, "f.obj", v + face + "\n", mesh), 0) << face << ": " << lastError;
        EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 1, 2})) << face;
        EXPECT_EQ(mesh.GetNumPoints(), 3) << face;   // the unused fourth vertex is dropped
    }
}

TEST_F(ImportTest, OBJMergesEqualPositionsInOrderOfFirstUse)
{
    CObjTriMesh mesh;
    // Vertex 5 repeats the position of vertex 3, and vertex 1 is used by no face. The first face
    // takes file vertices 4, 3, 2 as points 0, 1, 2; the second finds the same three points
    // through 4, 5, 2. Both triangles stay, although they are now equal.
    ASSERT_EQ(Read(&CORVAImportData::ReadOBJ, "m.obj",
                   "# comment\nv 5 5 5\nv 0 1 0\nv 1 0 0\nv 0 0 0\nV 1 0 0\nf 4 3 2\nf 4 5 2\n", mesh),
              0);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_FLOAT_EQ(mesh.m_vPoints[1].x, 1.0f);
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
}

TEST_F(ImportTest, OBJColoursNeedEveryVertex)
{
    // Each row gives the colour text for the three vertices, the colour expected at the first one
    // and the coloured flag.
    struct Case {
        std::string colours[3];
        uint32_t expected;
        uint8_t flag;
    } cases[] = {
        {{" 0.5 0.5 0.5", " 0.5 0.5 0.5", " 0.5 0.5 0.5"}, 0x007F7F7Fu, 1},
        {{" 200 100 50", " 200 100 50", " 200 100 50"}, 0x00C86432u, 1},
        {{" 1.01 0 0", " 1 1 1", " 0 0 0"}, 0x00010000u, 1},   // 1.01 is still a fraction: 257 has low byte 1
        {{" 200 100 50", "", " 200 100 50"}, CORVAPt::DefaultColour, 0},
    };
    for (const Case& c : cases) {
        const std::string text = "v 0 0 0" + c.colours[0] + "\nv 1 0 0" + c.colours[1] + "\nv 0 1 0" + c.colours[2] +
                                 "\nf 1 2 3\n";
        CObjTriMesh mesh;
        ASSERT_EQ(Read(&CORVAImportData::ReadOBJ, "c.obj", text, mesh), 0);
        // Fractions are scaled by 255 and cut, so 0.5 gives 127.5 and then 0x7F; larger values are
        // taken as bytes, 200 100 50 being 0xC8 0x64 0x32. One vertex without a colour takes it
        // away from the whole mesh.
        EXPECT_EQ(mesh.m_vPoints[0].colour, c.expected) << text;
        EXPECT_EQ(mesh.m_bVertexColors, c.flag) << text;
    }
}

class OBJInput : public ImportTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(OBJInput, ReadOBJ)
{
    const BadFile& c = GetParam();
    CObjTriMesh mesh;
    EXPECT_EQ(Read(&CORVAImportData::ReadOBJ, "case.obj", c.bytes, mesh), c.expected) << c.name << ": " << lastError;
    // Null stands for "any reason": random bytes may fail at one check or another, so their row
    // fixes only the failure itself.
    if (c.reason) {
        EXPECT_EQ(lastError, c.reason) << c.name;
    }
    if (c.expected == 0)
        EXPECT_EQ(mesh.GetNumTriangles(), c.triangles) << c.name;
    else
        EXPECT_EQ(mesh.GetNumPoints(), 0) << c.name;
}

std::vector<BadFile> OBJCases()
{
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Faces may come before their vertices, so a number that is too large can be judged only once
    // all vertices are known, and that reason carries no line number. Zero and numbers counted
    // back too far are refused at their own line. 99999999999 is held at the largest 32-bit value,
    // 2147483647, and then fails like any other number beyond the vertices. The UTF-16 literal is
    // split because "\0" directly followed by the digit 0 would be read as one octal escape.
    return {
        {"empty file", "", -1, 0, "The file holds no faces: not a mesh in OBJ form"},
        {"vertices only", v, -1, 0, "The file holds no faces: not a mesh in OBJ form"},
        {"tabs between tokens", "v\t0\t0 0\nv 1 0\t0\nv 0 1 0\nf\t1\t2 3\n", 0, 1, ""},
        {"CR-only line ends", "v 0 0 0\rv 1 0 0\rv 0 1 0\rv 1 1 0\rf 1 2 3 4\r", 0, 2, ""},
        {"quad as a fan", v + "v 1 1 0\nf 1 2 4 3\n", 0, 2, ""},
        {"pentagon with v//n corners as a fan", v + "v 1 1 0\nv 2 2 0\nf 1//1 2//1 4//1 5//1 3//1\n", 0, 3, ""},
        {"v/t/n corner after three good ones", v + "v 1 1 0\nf 1/1 2/2 3/3 4/4/4\n", -1, 0,
         "Line 5: face corners must be v, v//n or v/t"},
        {"UTF-16 text",
         std::string("v\0 \0"
                     "0\0 \0"
                     "0\0 \0"
                     "0\0\n\0",
                     16),
         -1, 0, "The file is UTF-16 text; this encoding is not read (save it as ASCII or UTF-8)"},
        {"crlf and blanks", "  v 0 0 0 \r\nv 1 0 0\r\nv 0 1 0\r\n\r\nf 1 2 3\r\n", 0, 1, ""},
        {"v/t/n corners", v + "f 1/1/1 2/2/2 3/3/3\n", -1, 0, "Line 4: face corners must be v, v//n or v/t"},
        {"vertex with two numbers", "v 0 0\n" + v + "f 1 2 3\n", -1, 0, "Line 1: a vertex needs three numbers"},
        {"face with two corners", v + "f 1 2\n", -1, 0, "Line 4: a face needs three vertex numbers"},
        {"zero index", v + "f 0 1 2\n", -1, 0, "Line 4: vertex number 0 does not exist"},
        {"index beyond the vertices", v + "f 1 2 4\n", -1, 0, "A face uses vertex 4 of 3"},
        {"relative index before the first vertex", v + "f -4 1 2\n", -1, 0,
         "Line 4: vertex number counted back before the first vertex"},
        {"index overflow", v + "f 1 2 99999999999\n", -1, 0, "A face uses vertex 2147483647 of 3"},
        {"forward reference", "f 1 2 3\n" + v, 0, 1, ""},
        {"not a number", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", -1, 0, "Line 1: a value is not a finite number"},
        {"infinite colour", "v 0 0 0 inf 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", -1, 0,
         "Line 1: a value is not a finite number"},
        {"random bytes", Garbage(3000), -1, 0, nullptr},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, OBJInput, ::testing::ValuesIn(OBJCases()));

// ---- loading by extension ---------------------------------------------------------------------

TEST_F(ImportTest, LoadFileNamesTheMeshAfterTheFile)
{
    const std::string bytes = BinarySTL(TwoTriangles());
    const std::string upper = dir.File("Model.STL");
    const std::string dotted = dir.File("a.b.stl");
    WriteBytes(upper, bytes);
    WriteBytes(dotted, bytes);
    CORVAImportData importer;
    ASSERT_TRUE(importer.LoadFile(upper));
    ASSERT_TRUE(importer.LoadFile(dotted));
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    // The object takes the file name without its last extension: "Model.STL" gives "Model", and
    // "a.b.stl" keeps its inner dot as "a.b".
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetName(), "Model");
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetStatus(), "Imported");
    EXPECT_EQ(doc.GetObjects().GetLast()->GetName(), "a.b");
    // A file is reported as recent once it has been loaded, in the order of loading; the data
    // folder becomes the folder of the file.
    EXPECT_EQ(host.recent, (std::vector<std::string>{upper, dotted}));
    EXPECT_EQ(host.dataPath, dir.Path().string());
}

TEST_F(ImportTest, LoadFileReadsPLYAndOBJWhateverTheCaseOfTheExtension)
{
    WriteBytes(dir.File("p.PLY"), PLYHeader(true, XYZ, 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    WriteBytes(dir.File("o.Obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    CORVAImportData importer;
    EXPECT_TRUE(importer.LoadFile(dir.File("p.PLY")));
    EXPECT_TRUE(importer.LoadFile(dir.File("o.Obj")));
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().GetLast()->GetName(), "o");
    // Each wait cursor begun by the loads has been ended again.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

TEST_F(ImportTest, LoadFileChangesNothingForUnknownOrFailedFiles)
{
    // The content is a valid STL file, but without an extension no reader is chosen; the bytes are
    // not used to guess the format.
    WriteBytes(dir.File("noext"), BinarySTL(TwoTriangles()));
    WriteBytes(dir.File("x.xyz"), "1 2 3\n");
    WriteBytes(dir.File("bad.obj"), "v 0 0 0\nf 1 2 3\n");
    // Files without geometry: each fails with its reason, no empty mesh.
    WriteBytes(dir.File("empty.stl"), "");
    WriteBytes(dir.File("garbage.stl"), std::string(500, '\x7f'));
    WriteBytes(dir.File("nofaces.obj"), "v 0 0 0\nv 1 0 0\n");
    WriteBytes(dir.File("text.obj"), "just some words\n");
    CORVAImportData importer;
    EXPECT_FALSE(importer.LoadFile(dir.File("noext")));
    EXPECT_FALSE(importer.LoadFile(dir.File("x.xyz")));
    EXPECT_FALSE(importer.LoadFile(dir.File("bad.obj")));
    for (const char* name : {"empty.stl", "garbage.stl", "nofaces.obj", "text.obj"}) {
        EXPECT_FALSE(importer.LoadFile(dir.File(name))) << name;
        // One importer is used for all the files, so each failure has to set its own reason, which
        // must also be the last text on the status line.
        EXPECT_FALSE(importer.GetLastError().empty()) << name;
        EXPECT_EQ(services.status.Texts(0).back(), importer.GetLastError()) << name;
    }
    EXPECT_FALSE(importer.LoadFile(dir.File("missing.stl")));
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    // No failed or unknown file may enter the recent list, or the user would be offered files that
    // do not load.
    EXPECT_TRUE(host.recent.empty());
}

TEST_F(ImportTest, KeptOutImportsBelongToTheCaller)
{
    const std::string path = dir.File("scan.stl");
    WriteBytes(path, BinarySTL(TwoTriangles()));
    CORVAImportData importer(true);
    // The importer was built with the keep-out flag, so the mesh is not in the document and the
    // test has to free it.
    std::unique_ptr<CObjTriMesh> mesh(importer.ImportSTLObject(path, "scan"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "scan");
    EXPECT_EQ(mesh->GetStatus(), "Imported");
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    // LoadFile has no caller to hand a kept-out mesh to.
    EXPECT_FALSE(importer.LoadFile(path));
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    // The ASCII import always adds.
    WriteBytes(dir.File("t.stl"), AsciiFacet);
    // The result is not freed here: in spite of the flag this mesh was added, so it belongs to the
    // document.
    EXPECT_NE(importer.ImportASCIISTLObject(dir.File("t.stl"), "t"), nullptr);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

TEST_F(ImportTest, WorkspaceLoadAsksBeforeDeletingObjects)
{
    // Version 18 with nothing after it: a workspace that cannot be read.
    WriteBytes(dir.File("w.ovw"), std::string("\x12\0\0\0", 4));
    WriteBytes(dir.File("m.stl"), BinarySTL(TwoTriangles()));
    CORVAImportData importer;
    ASSERT_TRUE(importer.LoadFile(dir.File("m.stl")));
    host.recent.clear();
    // Answering No is not a failure: the load returns true, but the mesh stays and the workspace
    // file is not noted as recent.
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::No);
    EXPECT_TRUE(importer.LoadFile(dir.File("w.ovw")));
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(host.recent.empty());
    // Yes, and the read fails: the document, the order record, the changed
    // flag and the undo step stay as they were.
    doc.m_Order.m_strPatient = "Doe";
    doc.m_bChanged = 1;
    doc.BeginUndoStep("Something");
    // An undo step with nothing recorded in it would count as empty, so one id is added; only then
    // can IsEmpty show below that the failed load left the step alone.
    doc.m_Undo.AddCreatedObjectId(0);
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
    EXPECT_FALSE(importer.LoadFile(dir.File("w.ovw")));
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.m_Order.m_strPatient, "Doe");
    EXPECT_EQ(doc.m_bChanged, 1);
    EXPECT_FALSE(doc.m_Undo.IsEmpty());
    EXPECT_TRUE(host.recent.empty());
    // Every announced question was really asked; a load that skipped it would leave one open here.
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace

// ---- large files: the parallel readers give the result of one pass --------------------------

namespace {

// Numbers counted back depend on how many vertices stand before the line. A stretch parsed on its
// own cannot know that, so the counts of the earlier stretches have to be brought in. The quads
// are written between the vertex rows to make this matter in all parts of the file.
TEST_F(ImportTest, LargeOBJWithRelativeNumbersAcrossStretches)
{
    // A grid of 400 x 400 quads, faces alternating absolute and relative
    // numbers, about 8 MB: several stretches of the parallel parse.
    const int nx = 400, ny = 400;
    std::string text = "# grid\n";
    auto vertex = [nx](int i, int j) { return j * (nx + 1) + i; };
    std::vector<std::array<int, 3>> expected;
    // Vertices written so far. A zero-based index becomes its relative number by subtracting this:
    // in the first quad 802 vertices have been written, so a = 0 is -802 and c = 402 is -400.
    int written = 0;
    for (int j = 0; j <= ny; ++j) {
        for (int i = 0; i <= nx; ++i) {
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0.5\n";
            ++written;
        }
        // A quad needs the row below it, so the first row writes vertices only.
        if (j == 0)
            continue;
        for (int i = 0; i < nx; ++i) {
            const int a = vertex(i, j - 1), b = vertex(i + 1, j - 1), c = vertex(i + 1, j), d = vertex(i, j);
            text += "f " + std::to_string(a + 1) + " " + std::to_string(b + 1) + " " + std::to_string(c + 1) + "\n";
            text += "f " + std::to_string(a - written) + " " + std::to_string(c - written) + " " +
                    std::to_string(d - written) + "\n";
            expected.push_back({a, b, c});
            expected.push_back({a, c, d});
        }
    }
    // Guards the purpose of the test: a shorter text might be parsed in one stretch and no longer
    // cover the joins.
    ASSERT_GT(text.size(), size_t{6} << 20);
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadOBJ, "grid.obj", text, mesh), 0) << lastError;
    ASSERT_EQ(mesh.GetNumTriangles(), static_cast<int>(expected.size()));
    EXPECT_EQ(mesh.GetNumPoints(), (nx + 1) * (ny + 1));
    for (size_t t = 0; t < expected.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            // Points are numbered by first use, so they do not match the vertex numbers of the
            // file; the second file vertex of the upper row is already point 2. The comparison
            // therefore goes through positions: index % 401 is the column and index / 401 the row.
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))];
            ASSERT_EQ(p.x, static_cast<float>(expected[t][k] % (nx + 1))) << t;
            ASSERT_EQ(p.y, static_cast<float>(expected[t][k] / (nx + 1))) << t;
        }
    }

    // A bad line deep in the file is reported with its line number.
    const size_t at = text.find('\n', text.size() * 3 / 4) + 1;
    // The line breaks before the insertion point plus one give the line number of the inserted
    // face, counted from 1.
    const size_t line =
        static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    std::string broken = text;
    broken.insert(at, "f 1/2/3 4/5/6 7/8/9\n");
    CObjTriMesh none;
    EXPECT_EQ(Read(&CORVAImportData::ReadOBJ, "broken.obj", broken, none), -1);
    EXPECT_EQ(lastError.rfind("Line " + std::to_string(line) + ":", 0), 0u) << lastError;
    EXPECT_EQ(none.GetNumPoints(), 0);
    // A number counted back beyond the first vertex.
    std::string early = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n" + text;
    EXPECT_EQ(Read(&CORVAImportData::ReadOBJ, "early.obj", early, none), -1);
    EXPECT_EQ(lastError.rfind("Line 4:", 0), 0u) << lastError;
}

TEST_F(ImportTest, LargeBinaryPLYDecodesInBlocksAndRefusesABadLastFace)
{
    std::string f = PLYHeader(false, XYZ, 100000, 150000);
    for (int i = 0; i < 100000; ++i) {
        Put<float>(f, static_cast<float>(i));
        Put<float>(f, static_cast<float>(i % 7));
        Put<float>(f, 1.0f);
    }
    for (int t = 0; t < 150000; ++t)
        f += BinaryTriangle(t % 100000, (t + 1) % 100000, (t + 2) % 100000);
    CObjTriMesh mesh;
    ASSERT_EQ(Read(&CORVAImportData::ReadPLY, "big.ply", f, mesh), 0) << lastError;
    EXPECT_EQ(mesh.GetNumPoints(), 100000);
    // Face 149999 starts at vertex 149999 % 100000 = 49999. The last face and, below, the last
    // point are checked because a slip at the joins between blocks would shift everything after
    // it.
    EXPECT_EQ(mesh.m_vTriangles[149999].i0, 49999);
    EXPECT_EQ(mesh.m_vPoints[99999].x, 99999.0f);
    // The last four bytes are the last index of the last face. 100000 is written low byte first,
    // one more than the highest valid index 99999.
    f.replace(f.size() - 4, 4, std::string("\xa0\x86\x01\x00", 4));   // vertex 100000
    CObjTriMesh none;
    EXPECT_EQ(Read(&CORVAImportData::ReadPLY, "bad.ply", f, none), -1);
    EXPECT_EQ(lastError, "Face 149999 uses vertex 100000, which does not exist");
    EXPECT_EQ(none.GetNumPoints(), 0);
    // All faces before the last one were valid, yet none of them remains: the mesh is filled
    // completely or not at all.
    EXPECT_EQ(none.GetNumTriangles(), 0);
}

}   // namespace
