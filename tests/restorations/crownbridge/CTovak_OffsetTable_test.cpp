#include "restorations/crownbridge/CTovak_OffsetTable.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/DialogModel.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

namespace fs = std::filesystem;
using orvena::platform::DialogModel;
using orvena::test::CrownShape;
using orvena::test::MonitorCapture;

// A 20 mm square at height z, facing +z (or -z when flipped).
CObjTriMesh MakePlane(float z, bool facingUp)
{
    CObjTriMesh plane = orvena::test::MakeSquareGrid(4, 20.0f);
    for (CORVAPt& p : plane.m_vPoints)
        p.z = z;
    if (!facingUp)
        for (CORVAMeshTri& t : plane.m_vTriangles)
            std::swap(t.i1, t.i2);
    plane.ComputeTriangleNormals();
    plane.ComputeBoundingBox();
    return plane;
}

// Two vertices at the origin facing +z: vertex 0 the one checked, vertex 1
// the one-meridian "margin".
CObjTriMesh MakeTwoVertexShape()
{
    CObjTriMesh shape;
    for (int i = 0; i < 2; ++i) {
        CORVAPt p;
        p.nz = 1.0f;
        shape.m_vPoints.push_back(p);
    }
    CTovak_Tools::SetShapeRaster(shape, 1, 2);
    return shape;
}

// A meshed stump of the analytic crown (M x P), with its vertex normals.
CObjTriMesh MakeStumpMesh(int meridians, int rings, const CrownShape& crown = {})
{
    CObjPtCloud cloud;
    orvena::test::MakeStumpShape(cloud, meridians, rings, crown);
    CObjTriMesh mesh;
    CObjPtCloud border;
    CTovak_Tools tools;
    EXPECT_EQ(tools.MeshShape(cloud, mesh, border), 0);
    return mesh;
}

// The offset coping inside the crown: the same crown 1 mm narrower and lower.
CrownShape InnerCrown()
{
    CrownShape inner;
    inner.a -= 1.0f;
    inner.b -= 1.0f;
    inner.capHeight -= 1.0f;
    return inner;
}

class OffsetTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = CORVAApp::GetCurrent()->m_Settings.m_strDataPath;
        m_savedTovak = CORVAApp::GetCurrent()->m_Settings.m_Tovak;
        CORVAApp::GetCurrent()->m_Settings.m_Tovak = {};
        m_folder = fs::temp_directory_path() / ("ctable_offsets_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        CORVAApp::GetCurrent()->m_Settings.m_strDataPath = m_folder.string();
    }
    void TearDown() override
    {
        CORVAApp::GetCurrent()->m_Settings.m_strDataPath = m_savedPath;
        CORVAApp::GetCurrent()->m_Settings.m_Tovak = m_savedTovak;
        fs::remove_all(m_folder);
    }

    std::string ReadFile(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The view looks at the buccal face: occlusal up (+z), mesial right (+x),
    // buccal toward the eye (-y).
    static CORVAView& FacingView(CORVAView& view)
    {
        const float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, eye[3] = {0, -1, 0};
        EXPECT_TRUE(view.SetViewAxes(right, up, eye));
        return view;
    }

    MonitorCapture log;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &FacingView(view), nullptr};
    CTovak_OffsetTable offsets;
    fs::path m_folder;
    std::string m_savedPath;
    CORVASettings::TovakSettings m_savedTovak;
};

// The rules of the check, one vertex against one plane each: an outward
// coping closer than 3 mm and facing the same way gives -d; otherwise the
// inward ray limits a reduction deeper than its hit; the margin entry is 0.
TEST_F(OffsetTableTest, WallThicknessRules)
{
    struct Row {
        const char* what;
        float planeZ;
        bool facingUp;
        float entry;
        float expected;
        int changed;
    };
    const Row rows[] = {
        {"inside by 2.5 mm", 2.5f, true, 0.0f, -2.5f, 1},
        {"inside by 3 mm or more", 3.5f, true, 0.0f, 0.0f, 0},
        {"reduction cut by the coping", -0.2f, true, 0.5f, 0.2f, 1},
        {"reduction short of the coping", -0.8f, true, 0.5f, 0.5f, 0},
        {"coping facing the other way", 1.0f, false, 0.0f, 0.0f, 0},
        {"entry already deeper outward", 2.5f, true, -3.0f, -3.0f, 0},
    };
    for (const Row& row : rows) {
        CObjTriMesh shape = MakeTwoVertexShape();
        CObjTriMesh coping = MakePlane(row.planeZ, row.facingUp);
        std::vector<float> table = {row.entry, 0.7f};
        EXPECT_EQ(offsets.CheckWallThickness(table, shape, coping), row.changed) << row.what;
        ASSERT_EQ(table.size(), 2u);
        EXPECT_NEAR(table[0], row.expected, 1e-5f) << row.what;
        EXPECT_EQ(table[1], 0.0f) << row.what;
    }
    EXPECT_TRUE(log.Contains("Total Points: 2\nLimited Points: 0\nInverse Points: 0\n"));
    EXPECT_TRUE(log.Contains("Check Wallthickness"));
}

// The check against a coping of the crown: the same answers as the plain
// first-hit walk over every ray, and the same for 1 and 8 threads.
TEST_F(OffsetTableTest, WallThicknessMatchesTheFirstHitOnEveryRay)
{
    CObjTriMesh shape = MakeStumpMesh(36, 20);
    CObjTriMesh coping = MakeStumpMesh(36, 20, InnerCrown());
    // Rings alternating outward and deep reductions, so both rays matter.
    std::vector<float> start(shape.m_vPoints.size());
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = (i % 3 == 0) ? -0.2f : (i % 3 == 1 ? 0.4f : 2.0f);

    std::vector<float> expected = start;
    CORVAMeshGrid* grid = coping.GetMeshGrid(0.7f * coping.GetAverageEdgeLength());
    const int n = shape.GetNumPoints();
    const int m = CTovak_Tools::GetMeridianCount(shape);
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        if (i >= n - m) {
            expected[i] = 0.0f;
            continue;
        }
        const CORVAPt& p = shape.m_vPoints[i];
        const float o[3] = {p.x, p.y, p.z}, nrm[3] = {p.nx, p.ny, p.nz}, rev[3] = {-p.nx, -p.ny, -p.nz};
        float hit[3];
        int tri = -1;
        const float d = grid->IntersectRay(o, nrm, tri, hit, nullptr);
        if (tri >= 0 && d < 3.0f) {
            const CORVAMeshTri& t = coping.m_vTriangles[tri];
            if (nrm[0] * t.nx + nrm[1] * t.ny + nrm[2] * t.nz > 0.0f) {
                if (expected[i] > -d) {
                    expected[i] = -d;
                    ++changed;
                }
                continue;
            }
        }
        const float e = grid->IntersectRay(o, rev, tri, hit, nullptr);
        if (tri >= 0 && e < expected[i]) {
            expected[i] = e;
            ++changed;
        }
    }
    ASSERT_GT(changed, 50);

    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        std::vector<float> table = start;
        EXPECT_EQ(offsets.CheckWallThickness(table, shape, coping), changed) << threads;
        EXPECT_EQ(table, expected) << threads;
    }
    omp_set_num_threads(omp_get_num_procs());
}

// The table is sized to the vertex count first: cut, or extended with 0.
TEST_F(OffsetTableTest, WallThicknessTableIsSizedToTheShape)
{
    CObjTriMesh shape = MakeStumpMesh(12, 6);
    CObjTriMesh coping = MakePlane(-50.0f, true);
    for (size_t initial : {size_t{0}, size_t{3}, size_t{1000}}) {
        std::vector<float> table(initial, 0.25f);
        EXPECT_EQ(offsets.ComputeWallThicknessTable(shape, coping, table), 0);
        ASSERT_EQ(table.size(), shape.m_vPoints.size());
        for (size_t i = 0; i + 12 < table.size(); ++i)
            EXPECT_EQ(table[i], i < initial ? 0.25f : 0.0f) << i;
    }
}

// With the options at their start values no smoothing pass runs: every
// vertex holds its sector's value; the sector flag gives the codes; the
// shape's grid tags stay.
TEST_F(OffsetTableTest, RegionOffsetsGiveTheSectorValues)
{
    CObjTriMesh shape = MakeStumpMesh(36, 20);
    std::vector<int32_t> tags;
    for (const CORVAPt& p : shape.m_vPoints)
        tags.push_back(p.tag);
    const float buccal[3] = {0, -1, 0}, mesial[3] = {1, 0, 0}, occlusal[3] = {0, 0, 1};

    std::vector<float> codes;
    ASSERT_EQ(offsets.ComputeRegionOffsets(codes, buccal, mesial, occlusal, 0.3f, 0.2f, 0.5f, 0.4f, 0.1f, 0.0f, shape,
                                           nullptr, 1),
              0);
    std::vector<float> values;
    ASSERT_EQ(offsets.ComputeRegionOffsets(values, buccal, mesial, occlusal, 0.3f, 0.2f, 0.5f, 0.4f, 0.1f, 0.0f, shape,
                                           nullptr, 0),
              0);
    ASSERT_EQ(codes.size(), shape.m_vPoints.size());
    ASSERT_EQ(values.size(), shape.m_vPoints.size());
    const float bySector[7] = {-1.0f, 0.1f, 0.3f, 0.5f, 0.2f, 0.0f, 0.4f};
    int seen[7] = {};
    for (size_t i = 0; i < codes.size(); ++i) {
        const int code = static_cast<int>(codes[i]);
        ASSERT_EQ(static_cast<float>(code), codes[i]);
        // A stump mesh has no apical sector.
        ASSERT_GE(code, 1);
        ASSERT_LE(code, 5);
        ++seen[code];
        EXPECT_EQ(values[i], bySector[code]) << i;
        EXPECT_EQ(shape.m_vPoints[i].tag, tags[i]) << i;
    }
    // The apex lies in the occlusal sector.
    EXPECT_EQ(codes[0], 3.0f);
    for (int code = 1; code <= 5; ++code)
        EXPECT_GT(seen[code], 0) << code;
}

// Dialog 418 carries the defaults and the axes; Cancel ends with -1 before
// any status text, and the edited values are the ones used.
TEST_F(OffsetTableTest, FullReductionAsksTheValues)
{
    CObjTriMesh shape = MakeStumpMesh(18, 8);
    std::vector<float> table;
    log.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel&) { return false; });
    EXPECT_EQ(offsets.ComputeFullReduction(shape, nullptr, table, 0), -1);
    EXPECT_TRUE(log.services.status.Texts(0).empty());
    EXPECT_TRUE(table.empty());

    log.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel& m) {
        using D = CTovak_FullyRedCopingDlg;
        EXPECT_EQ(m.Title(), "Fully Reduced Coping");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_MESIAL)), 0.3f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_DISTAL)), 0.2f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_ORAL)), 0.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_BUCCAL)), 0.1f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_OCCLUSAL)), 0.5f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_APICAL)), 0.4f);
        EXPECT_EQ(m.GetText(D::IDC_OCCLUSAL_AXIS), "0.00000000 / 0.00000000 / 1.00000000");
        EXPECT_EQ(m.GetText(D::IDC_BUCCAL_AXIS), "0.00000000 / -1.00000000 / 0.00000000");
        EXPECT_EQ(m.GetText(D::IDC_MESIAL_AXIS), "1.00000000 / 0.00000000 / 0.00000000");
        for (int id : {D::IDC_MESIAL, D::IDC_DISTAL, D::IDC_ORAL, D::IDC_BUCCAL, D::IDC_OCCLUSAL, D::IDC_APICAL})
            m.SetFloat(id, 0.25);
        return true;
    });
    EXPECT_EQ(offsets.ComputeFullReduction(shape, nullptr, table, 0), 0);
    ASSERT_EQ(table.size(), shape.m_vPoints.size());
    for (float v : table)
        EXPECT_FLOAT_EQ(v, 0.25f);
    ASSERT_EQ(log.services.status.Texts(0).size(), 2u);
    EXPECT_EQ(log.services.status.Texts(0)[0], "Calculating...");
    EXPECT_EQ(log.services.status.Texts(0)[1], "Ready");
}

// A shape of 36 meridians and 20 points per meridian writes 720 values to
// each file (its stump mesh has 685 vertices): the apex once per meridian.
TEST_F(OffsetTableTest, FilesHoldTheValuesMeridianByMeridian)
{
    CObjTriMesh shape = MakeStumpMesh(36, 20);
    ASSERT_EQ(shape.GetNumPoints(), 685);
    std::vector<float> table(shape.m_vPoints.size());
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = 0.001f * static_cast<float>(i);
    offsets.WriteOffsetTableFiles(shape, table);

    const std::string ost = ReadFile(m_folder / "offsettable.ost");
    const std::string otd = ReadFile(m_folder / "offsettable.otd");
    ASSERT_EQ(ost.size(), 720u * 8u);
    std::vector<double> values(720);
    std::memcpy(values.data(), ost.data(), ost.size());
    std::vector<std::string> lines;
    std::istringstream text(otd);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 720u);
    CTovak_Tools tools;
    for (int m = 0; m < 36; ++m)
        for (int k = 0; k < 20; ++k) {
            const int vertex = tools.GetMeshVertexIndex(shape, k, m, 0);
            const size_t at = static_cast<size_t>(m * 20 + k);
            EXPECT_EQ(values[at], static_cast<double>(table[static_cast<size_t>(vertex)])) << m << " " << k;
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.5f", static_cast<double>(table[static_cast<size_t>(vertex)]));
            EXPECT_EQ(lines[at], expected);
        }
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[20], 0.0);
}

// A ".ost" that cannot be replaced leaves both old files as they were: the
// ".otd" is not written either.
TEST_F(OffsetTableTest, FailedWriteKeepsTheOldFiles)
{
    CObjTriMesh shape = MakeStumpMesh(12, 6);
    std::vector<float> table(shape.m_vPoints.size(), 1.0f);
    offsets.WriteOffsetTableFiles(shape, table);
    const std::string oldOtd = ReadFile(m_folder / "offsettable.otd");
    ASSERT_FALSE(oldOtd.empty());

    // A folder in the way of the ".ost": the rename over it fails.
    fs::remove(m_folder / "offsettable.ost");
    fs::create_directories(m_folder / "offsettable.ost" / "inner");
    std::fill(table.begin(), table.end(), 2.0f);
    offsets.WriteOffsetTableFiles(shape, table);
    EXPECT_TRUE(fs::is_directory(m_folder / "offsettable.ost"));
    EXPECT_EQ(ReadFile(m_folder / "offsettable.otd"), oldOtd);

    // A data folder that does not exist: nothing is written anywhere.
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = (m_folder / "missing").string();
    offsets.WriteOffsetTableFiles(shape, table);
    EXPECT_FALSE(fs::exists(m_folder / "missing"));
    EXPECT_EQ(ReadFile(m_folder / "offsettable.otd"), oldOtd);
}

// "Find Fully Reducing Areas": no dialog, the codes in both files; the apex
// (occlusal) line is "3.00000".
TEST_F(OffsetTableTest, SectorCodesGoToTheFiles)
{
    CObjTriMesh shape = MakeStumpMesh(36, 20);
    std::vector<float> table;
    ASSERT_EQ(offsets.ComputeFullReduction(shape, nullptr, table, 1), 0);
    offsets.WriteOffsetTableFiles(shape, table);
    const std::string otd = ReadFile(m_folder / "offsettable.otd");
    EXPECT_EQ(otd.substr(0, 8), "3.00000\n");
    for (size_t at = 0; at < otd.size(); at += 8)
        EXPECT_TRUE(otd.compare(at + 1, 7, ".00000\n") == 0) << otd.substr(at, 8);
}

}   // namespace
