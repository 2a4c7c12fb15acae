/*
 * Checks the STL readers that sit beside ReadSTL, using small files built in memory and written to
 * the fixture's directory. The triangle cloud readers keep three separate points per triangle, the
 * sampled reader keeps a thinned set of corners, and the stream and stdio readers fill a mesh. A
 * reader returns 0 or -1 and fills the object passed in, whereas the import calls add their object
 * to the document, so those are judged by what the document holds afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

using namespace orvena::test;

class AlternativeSTLTest : public DocumentFixture {
protected:
    // Returns the path, so a call can stand directly as the argument of a reader.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
};

const char* LowerCaseFacet =
    "solid s\n"
    "facet normal 0 0 1\n"
    " outer loop\n"
    "  vertex 0 0 0\n"
    "  vertex 2 0 0\n"
    "  vertex 0 3 0\n"
    " endloop\n"
    "endfacet\n"
    "endsolid s\n";

TEST_F(AlternativeSTLTest, AsciiSoupTakesKeywordsAsWritten)
{
    CORVAImportData importer;
    CObjTriangCloud soup(0, true);
    ASSERT_EQ(importer.ReadASCIISTLTriangleCloud(Write("lower.stl", LowerCaseFacet), soup), 0);
    ASSERT_EQ(soup.GetNumTriangles(), 1);
    EXPECT_EQ(soup.GetNumPoints(), 3);
    float n[3];
    soup.GetTriangle(0)->GetNormal(n[0], n[1], n[2]);
    EXPECT_EQ(n[2], 1.0f);
    EXPECT_EQ(soup.GetPoint(0)->triangles.size(), 1u);
    // The sides are 2, 3 and the square root of 13, about 3.61.
    EXPECT_FLOAT_EQ(soup.GetMinSideLength(), 2.0f);
    float b[6];
    soup.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The box is given as a low and high pair per axis, so index 3 is the highest y. With all lows
    // first it would be the highest x, which is 2.
    EXPECT_FLOAT_EQ(b[3], 3.0f);

    std::string upper = LowerCaseFacet;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-case keywords are skipped, not refused: the reader returns 0 with no triangles. A
    // caller must therefore look at the triangle count as well as the result. ReadSTL finds the
    // triangle in the same file.
    CObjTriangCloud none(0, true);
    ASSERT_EQ(importer.ReadASCIISTLTriangleCloud(Write("upper.stl", upper), none), 0);
    EXPECT_EQ(none.GetNumTriangles(), 0);
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadSTL(Write("upper.stl", upper), mesh), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);
}

TEST_F(AlternativeSTLTest, SoupHasThreePointsPerTriangleAndTheWeldedImportShares)
{
    const std::string path = Write("two.stl", BinarySTL(TwoTriangles()));
    CORVAImportData importer;
    CObjTriangCloud soup(0, true);
    ASSERT_EQ(importer.ReadBinarySTLTriangleCloud(path, soup), 0);
    EXPECT_EQ(soup.GetNumTriangles(), 2);
    EXPECT_EQ(soup.GetNumPoints(), 6);

    importer.ImportSTLAsTriangleCloud(path, "Welded");
    auto* welded = dynamic_cast<CObjTriangCloud*>(doc.GetObjects().GetFirst());
    ASSERT_NE(welded, nullptr);
    // The triangles share one edge, so two of the six corners repeat and four points remain.
    EXPECT_EQ(welded->GetNumPoints(), 4);
    EXPECT_EQ(welded->GetNumTriangles(), 2);
    EXPECT_EQ(welded->GetName(), "Welded");
    EXPECT_EQ(welded->GetStatus(), "Imported");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

TEST_F(AlternativeSTLTest, SoupReaderAllowsTrailingBytesThatTheMainReaderRefuses)
{
    // Two complete triangles take 84 + 2 * 50 = 184 bytes; the file has 186.
    const std::string path = Write("trail.stl", BinarySTL(TwoTriangles()) + "xx");
    CORVAImportData importer;
    CObjTriangCloud soup(0, true);
    EXPECT_EQ(importer.ReadBinarySTLTriangleCloud(path, soup), 0);
    EXPECT_EQ(soup.GetNumTriangles(), 2);
    CObjTriMesh stream;
    EXPECT_EQ(importer.ReadBinarySTLStream(path, stream), 0);
    EXPECT_EQ(stream.GetNumPoints(), 4);
    // ReadSTL takes the file for ASCII by its length; binary data is no text.
    CObjTriMesh mesh;
    EXPECT_EQ(importer.ReadSTL(path, mesh), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
}

TEST_F(AlternativeSTLTest, SampledCloudTakesEveryHundredthCorner)
{
    std::vector<Tri> tris;
    // 34 triangles are the fewest that reach a second sample. They have corners 0 to 101, while 33
    // would end at corner 98 and give just corner 0.
    for (int i = 0; i < 34; ++i) {
        const float x = static_cast<float>(i);
        tris.push_back(Tri{{x, 0, 0}, {x, 1, 0}, {x, 2, 0}});
    }
    const std::string path = Write("34.stl", BinarySTL(tris));
    CORVAImportData importer;
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadBinarySTLSampledCloud(path, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[0].x, 0.0f);
    EXPECT_EQ(cloud.m_vPoints[1].x, 33.0f);   // corner 100: triangle 33, its second corner
    EXPECT_EQ(cloud.m_vPoints[1].y, 1.0f);

    importer.ImportSTLSampledCloudObject(path, "Thin");
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetStatus(), "Imported");
}

TEST_F(AlternativeSTLTest, StreamReaderWeldsLikeTheMainReader)
{
    const std::string path = Write("two.stl", BinarySTL(TwoTriangles()));
    CORVAImportData importer;
    CObjTriMesh a, b;
    ASSERT_EQ(importer.ReadBinarySTLStream(path, a), 0);
    ASSERT_EQ(importer.ReadSTL(path, b), 0);
    // Compares the corners by position, so the test does not depend on how each reader numbers its
    // points.
    EXPECT_EQ(CornerPositions(a), CornerPositions(b));
    EXPECT_EQ(a.GetNumPoints(), b.GetNumPoints());
    EXPECT_EQ(services.status.Texts(0)[1], "Calculating normals...");
}

TEST_F(AlternativeSTLTest, StdioReaderReadsPiecesOfNinetyNineCharacters)
{
    std::string text = "solid s\n  vertex 0 0 0\nvertex 1 0 0\n\tvertex 0 1 0\n";
    text += "VERTEX 5 5 5\n";                              // keyword as written only
    // Ten characters and 95 blanks come before the last 7, so a piece of 99 characters ends among
    // the blanks with two numbers read. The rest of the line has no keyword and adds nothing.
    text += "vertex 7 7" + std::string(95, ' ') + "7\n";   // cut before its third number
    text += "vertex 2 0 0\nvertex 3 0 0\nvertex 2 1 0\n";
    CORVAImportData importer;
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadASCIISTLStdio(Write("stdio.stl", text), mesh), 0);
    // Three vertices before the upper-case line and three after the cut one make two triangles,
    // and no position occurs twice.
    EXPECT_EQ(mesh.GetNumTriangles(), 2);
    EXPECT_EQ(mesh.GetNumPoints(), 6);
    ASSERT_NE(mesh.GetMeshEdges(), nullptr);
}

TEST_F(AlternativeSTLTest, ProbeTellsAsciiFromBinary)
{
    CORVAImportData importer;
    EXPECT_TRUE(importer.IsASCIISTL(Write("a.stl", LowerCaseFacet)));
    // The header begins with "solid" like a text file, so the first word alone cannot decide.
    EXPECT_FALSE(importer.IsASCIISTL(Write("b.stl", BinarySTL(TwoTriangles(), "solid binary"))));
    EXPECT_FALSE(importer.IsASCIISTL(dir.File("missing.stl")));
}

struct SoupCase {
    const char* name;
    std::string bytes;
};

class AlternativeSTLInput : public AlternativeSTLTest, public ::testing::WithParamInterface<SoupCase> {};

// Every binary variant refuses what does not fit its count, and leaves its
// object as it was.
TEST_P(AlternativeSTLInput, BinaryVariantsRefuse)
{
    const std::string path = Write("bad.stl", GetParam().bytes);
    CORVAImportData importer;
    CObjTriangCloud soup(0, true);
    EXPECT_EQ(importer.ReadBinarySTLTriangleCloud(path, soup), -1);
    EXPECT_EQ(soup.GetNumPoints(), 0);
    CObjPtCloud cloud;
    EXPECT_EQ(importer.ReadBinarySTLSampledCloud(path, cloud), -1);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    CObjTriMesh mesh;
    EXPECT_EQ(importer.ReadBinarySTLStream(path, mesh), -1);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    // These calls return nothing that is checked here; a refused file shows in the document
    // staying empty.
    importer.ImportSTLAsTriangleCloud(path, "x");
    importer.ImportSTLSampledCloudObject(path, "y");
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
}

std::vector<SoupCase> SoupCases()
{
    // Cutting 60 of the 184 bytes leaves 40 after the header and count, less than one triangle
    // record.
    const std::string two = BinarySTL(TwoTriangles());
    std::vector<Tri> nan = TwoTriangles();
    // The size of this file is right, so only the value can cause the refusal. It sits in corner
    // 0, which the sampled reader takes too.
    nan[0].a[0] = std::numeric_limits<float>::quiet_NaN();
    // The largest count times 50 bytes wraps to -50 in 32 bits, so the size check needs wider
    // arithmetic. The text is 113 bytes, longer than header and count; its bytes 80 to 83, "3 0"
    // and a line end, read as a count of about 170 million.
    return {
        {"shorter than the header", "solid"},
        {"truncated", two.substr(0, two.size() - 60)},
        {"count too large", BinarySTL(TwoTriangles(), "b", 1000000)},
        {"count of four billion", BinarySTL(TwoTriangles(), "b", 0xFFFFFFFFll)},
        {"text", LowerCaseFacet},
        {"not a number", BinarySTL(nan)},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, AlternativeSTLInput, ::testing::ValuesIn(SoupCases()));

TEST_F(AlternativeSTLTest, AsciiVariantsRefuseBinaryDataAndBadVertexLines)
{
    CORVAImportData importer;
    CObjTriangCloud soup(0, true);
    EXPECT_EQ(importer.ReadASCIISTLTriangleCloud(Write("bin.stl", BinarySTL(TwoTriangles())), soup), -1);
    // A vertex line that ends after two numbers fails the whole read instead of being skipped.
    EXPECT_EQ(importer.ReadASCIISTLTriangleCloud(Write("two.stl", "vertex 1 2\n"), soup), -1);
    EXPECT_EQ(soup.GetNumPoints(), 0);
    CObjTriMesh mesh;
    EXPECT_EQ(importer.ReadASCIISTLStdio(Write("bin.stl", BinarySTL(TwoTriangles())), mesh), -1);
    // An infinite coordinate must be refused even though number parsers commonly accept the word
    // inf.
    EXPECT_EQ(importer.ReadASCIISTLStdio(Write("inf.stl", "vertex inf 0 0\n"), mesh), -1);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
}

}   // namespace
