// Our mesh files against other programs: assimp reads what we write and we
// read what assimp writes; admesh checks a binary STL we export.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

#ifdef ORVENA_HAVE_ASSIMP
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#endif

namespace {

using namespace orvena::test;

// A closed, consistently oriented mesh as a reader leaves it (vertices in order
// of first use, normals from the corners), with coordinates that are not short
// decimals.
CObjTriMesh TestMesh(const ScratchFolder& dir)
{
    // Readers number vertices by first use, which a generated sphere need not follow. Writing it
    // out as STL, which repeats the corners of each triangle, and reading it back gives a mesh
    // whose triangles and point count can be compared directly with another reader's result.
    CObjTriMesh sphere = MakeSphere(16, 24, 9.7f);
    for (CORVAPt& p : sphere.m_vPoints) {
        p.x = p.x * 1.013f + 21.123457f;
        // A point at y = 0 moves to about -0.0000305. A text writer that dropped so small a value
        // to zero would be off by more than the 1e-5 allowed for the text formats.
        p.y -= 3.0517578e-5f;
    }
    // x was scaled but y and z were not, so the shape is now slightly stretched and normals
    // belonging to the round sphere no longer fit its faces.
    sphere.UpdateNormals();
    CORVAExportData exporter;
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so cannot be
    // used in a function that returns a mesh.
    EXPECT_EQ(exporter.WriteBinarySTL(dir.File("seed.stl"), sphere), 0);
    CObjTriMesh mesh;
    EXPECT_EQ(CORVAImportData().ReadSTL(dir.File("seed.stl"), mesh), 0);
    return mesh;
}

#ifdef ORVENA_HAVE_ASSIMP

struct OurFormat {
    const char* name;
    const char* extension;
    // Takes the exporter as an argument so that writers with different signatures fit one type:
    // WritePLYMesh needs an extra flag for binary or text. The lambdas in the table capture
    // nothing and therefore convert to this plain pointer. 0 means success.
    int (*write)(CORVAExportData&, const std::string&, CObjTriMesh&);
    double tolerance;   // 0: coordinates must be equal
};

class AssimpReadsOurFiles : public DocumentFixture, public ::testing::WithParamInterface<OurFormat> {};

// Compares face t with face t and corner k with corner k, so the file has to keep the order of the
// triangles and the first corner of each. The same surface with its triangles rotated or reordered
// would fail.
TEST_P(AssimpReadsOurFiles, SameCountsAndCoordinates)
{
    const OurFormat& f = GetParam();
    CObjTriMesh mesh = TestMesh(dir);
    const std::string path = dir.File(std::string("ours.") + f.extension);
    CORVAExportData exporter;
    ASSERT_EQ(f.write(exporter, path, mesh), 0);

    // The importer owns the scene it returns. It has to outlive each use of scene and m below, as
    // both point into its memory.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* m = scene->mMeshes[0];
    ASSERT_EQ(m->mNumFaces, static_cast<unsigned>(mesh.GetNumTriangles()));
    // assimp keeps a vertex per distinct position and normal; count positions.
    std::set<std::array<float, 3>> positions;
    // The set compares floats exactly, so it also catches lost digits: two points of a text file
    // that round to the same three numbers collapse into one entry and the count falls short.
    for (unsigned i = 0; i < m->mNumVertices; ++i)
        positions.insert({m->mVertices[i].x, m->mVertices[i].y, m->mVertices[i].z});
    EXPECT_EQ(positions.size(), static_cast<size_t>(mesh.GetNumPoints()));
    // Nine floats per triangle, with axis a of corner k at 3 * k + a. The y of the last corner,
    // for example, is at 3 * 2 + 1 = 7.
    const auto ours = CornerPositions(mesh);
    for (unsigned t = 0; t < m->mNumFaces; ++t) {
        // Must stop the test here, since the loop below reads three indices and a point or line
        // would have fewer.
        ASSERT_EQ(m->mFaces[t].mNumIndices, 3u);
        for (int k = 0; k < 3; ++k) {
            const aiVector3D& v = m->mVertices[m->mFaces[t].mIndices[k]];
            const float theirs[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                // The binary formats store the floats themselves, so they have to match exactly.
                // For text the limit is absolute: between 16 and 32 neighbouring floats are about
                // 1.9e-6 apart, so 1e-5 allows roughly five steps.
                if (f.tolerance == 0.0)
                    ASSERT_EQ(theirs[a], ours[t][3 * k + a]) << "face " << t;
                else
                    ASSERT_NEAR(theirs[a], ours[t][3 * k + a], f.tolerance) << "face " << t;
            }
        }
    }
}

// The name generator supplies the last part of each test's name, which has to be unique within the
// suite. That is why name is kept apart from extension, which two entries share.
INSTANTIATE_TEST_SUITE_P(
    Formats, AssimpReadsOurFiles,
    ::testing::Values(
        OurFormat{"BinarySTL", "stl",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteBinarySTL(p, m); }, 0.0},
        OurFormat{"AsciiSTL", "stl",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteAsciiSTL(p, m); }, 1e-5},
        OurFormat{"BinaryPLY", "ply",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, true); },
                  0.0},
        OurFormat{"AsciiPLY", "ply",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, false); },
                  1e-5},
        OurFormat{"OBJ", "obj",
                  [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteOBJ(p, m); }, 1e-5}),
    [](const ::testing::TestParamInfo<OurFormat>& info) { return std::string(info.param.name); });

struct TheirFormat {
    const char* id;   // assimp's exporter id
    const char* extension;
    // The readers share one signature, so a member pointer is enough here. ReadSTL serves both the
    // text and the binary entry, and the extension is "stl" in both, so it has to tell them apart
    // by content.
    int (CORVAImportData::*read)(const std::string&, CObjTriMesh&);
    double tolerance;   // relative to the coordinate
};

class WeReadAssimpFiles : public DocumentFixture, public ::testing::WithParamInterface<TheirFormat> {};

TEST_P(WeReadAssimpFiles, SameCountsAndCoordinates)
{
    const TheirFormat& f = GetParam();
    CObjTriMesh mesh = TestMesh(dir);
    CORVAExportData exporter;
    // Binary PLY hands the coordinates to assimp without rounding, so a difference found at the
    // end comes from assimp's export or from our reader.
    ASSERT_EQ(exporter.WritePLYMesh(dir.File("source.ply"), mesh, true), 0);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(dir.File("source.ply"), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const std::string path = dir.File(std::string("theirs.") + f.extension);
    Assimp::Exporter assimpExporter;
    ASSERT_EQ(assimpExporter.Export(scene, f.id, path), aiReturn_SUCCESS) << assimpExporter.GetErrorString();

    CObjTriMesh back;
    CORVAImportData reader;
    // The parentheses are required, because a call binds tighter than the member pointer operator.
    ASSERT_EQ((reader.*f.read)(path, back), 0) << reader.GetLastError();
    ASSERT_EQ(back.GetNumTriangles(), mesh.GetNumTriangles());
    EXPECT_EQ(back.GetNumPoints(), mesh.GetNumPoints());
    const auto a = CornerPositions(back), b = CornerPositions(mesh);
    // The limit grows with the coordinate: with 1e-5 it is 1e-5 at 0 and 3.1e-4 at 30. A tolerance
    // of 0 stays 0 and demands equal values.
    for (size_t t = 0; t < a.size(); ++t)
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(a[t][k], b[t][k], f.tolerance * (1.0 + std::fabs(b[t][k]))) << f.id << " face " << t;
}

INSTANTIATE_TEST_SUITE_P(Formats, WeReadAssimpFiles,
                         ::testing::Values(TheirFormat{"stl", "stl", &CORVAImportData::ReadSTL, 1e-5},
                                           TheirFormat{"stlb", "stl", &CORVAImportData::ReadSTL, 0.0},
                                           TheirFormat{"ply", "ply", &CORVAImportData::ReadPLY, 1e-5},
                                           TheirFormat{"plyb", "ply", &CORVAImportData::ReadPLY, 0.0},
                                           TheirFormat{"obj", "obj", &CORVAImportData::ReadOBJ, 1e-5}),
                         [](const ::testing::TestParamInfo<TheirFormat>& info) { return std::string(info.param.id); });

#else

TEST(AssimpInterop, Skipped) { GTEST_SKIP() << "libassimp-dev is not installed"; }

#endif   // ORVENA_HAVE_ASSIMP

// ---- admesh ----------------------------------------------------------------------------------

std::string RunAndCapture(const std::string& command, int& status)
{
    // status receives the raw wait status, not the exit code, so callers decode it with WIFEXITED
    // and WEXITSTATUS. If the pipe cannot be opened it is -1 and the text is empty.
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    // Reads to the end of the output before closing, so that the command can finish writing and
    // its whole report is kept.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    status = ::pclose(pipe);
    return out;
}

// The number after "label" in admesh's report (the first one on that line).
long ReportValue(const std::string& report, const std::string& label)
{
    // Given "Number of parts : 1  Volume : 5" and the label "Number of parts", the search goes on
    // to the next colon and strtol stops after the 1. A missing label or colon gives -1, which
    // differs from each count expected below.
    const size_t at = report.find(label);
    if (at == std::string::npos)
        return -1;
    size_t p = report.find(':', at);
    if (p == std::string::npos)
        return -1;
    return std::strtol(report.c_str() + p + 1, nullptr, 10);
}

TEST_F(DocumentFixture, AdmeshFindsNoErrorsInAnExportedSTL)
{
    const std::string admesh = "/usr/bin/admesh";
    if (!std::filesystem::exists(admesh))
        GTEST_SKIP() << "admesh is not installed";
    CObjTriMesh mesh = TestMesh(dir);
    const std::string path = dir.File("export.stl");
    ASSERT_EQ(CORVAExportData().WriteBinarySTL(path, mesh), 0);
    int status = 0;
    // The quotes keep a path with spaces in one argument. Error output is merged in so that a
    // failing check prints it along with the report.
    const std::string report = RunAndCapture(admesh + " '" + path + "' 2>&1", status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_EQ(ReportValue(report, "Number of facets"), mesh.GetNumTriangles()) << report;
    EXPECT_EQ(ReportValue(report, "Number of parts"), 1) << report;
    // admesh repairs what it finds and reports how much it changed, so zero in each of these lines
    // means the exported file needed no repair.
    for (const char* label : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added", "Facets reversed",
                              "Backwards edges", "Normals fixed"})
        EXPECT_EQ(ReportValue(report, label), 0) << label << "\n" << report;
}

}   // namespace
