// The interactive offset command of both offset classes on an open dome: the
// stitched shell of each connection type, its place in the document and its
// undo step, the flip for inward offsets, the offsets limited by boundary
// meshes, failures and Escape leaving the document and its undo step as
// they were.

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakeBox;
using orvena::test::MakeHemisphere;
using orvena::test::MakeSquareGrid;
using orvena::test::SignedVolume;

constexpr float Cell = 0.25f;

class OffsetCommandTest : public ::testing::Test {
protected:
    // An open dome of radius 4 in the document, drawn in the mesh default mode.
    CObjTriMesh* AddDome(const std::string& name = "Dome")
    {
        auto* dome = new CObjTriMesh(MakeHemisphere(16, 32, 4.0f));
        dome->UpdateNormals();
        dome->ComputeBoundingBox();
        dome->SetName(name);
        td.doc.AddObject(nullptr, dome, 0);
        dome->SetDisplayMode(dispMeshDefault);
        return dome;
    }
    CObjTriMesh* AddMesh(CObjTriMesh mesh, const std::string& name)
    {
        auto* added = new CObjTriMesh(std::move(mesh));
        added->ComputeBoundingBox();
        added->SetName(name);
        td.doc.AddObject(nullptr, added, 0);
        return added;
    }
    int CountObjects() { return td.doc.GetObjects().GetCount(); }
    bool InDocument(const CORVAObject* o) { return o && td.doc.GetObjects().FindById(o->GetId()) == o; }
    CORVAObject* Last()
    {
        CORVAObject* last = nullptr;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            last = o;
        return last;
    }

    orvena::test::ToolDocument td;
};

// Each connection type on the parallel offset: type 0 leaves the offset
// surface open and succeeds, the others close it to a shell facing outwards.
// The result takes the source's name, status "Offset", its own id as mosaic
// index, and is shaded unless the type is 0; without keep-old-data the source
// leaves into the step "Offset", and Undo brings it back.
TEST_F(OffsetCommandTest, EachConnectionTypeGivesItsShellAsOneUndoStep)
{
    struct Case {
        int type;
        int keep;
        bool closed;
        int mode;
    };
    for (const Case& c : {Case{0, 0, false, dispMeshDefault}, Case{1, 0, true, dispShaded},
                          Case{2, 1, true, dispShaded}, Case{3, 0, true, dispShaded}}) {
        SCOPED_TRACE(c.type);
        td.doc.GetObjects().DeleteAll();
        CObjTriMesh* dome = AddDome();
        CORVAOffsetParallel offset;
        offset.OffsetObject(dome, 0.5f, Cell, 0.3f, c.type, c.keep, {});
        EXPECT_TRUE(td.services.ui.Messages().empty());
        auto* result = dynamic_cast<CObjTriMesh*>(Last());
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result, dome);
        EXPECT_EQ(result->GetName(), "Dome");
        EXPECT_EQ(result->GetStatus(), "Offset");
        EXPECT_EQ(result->GetMosaicIndex(), result->GetId());
        EXPECT_EQ(result->GetDisplayMode(), c.mode);
        EXPECT_EQ(InDocument(dome), c.keep == 1);
        const auto check = CheckMesh(*result);
        EXPECT_EQ(check.closed, c.closed) << check.Describe();
        EXPECT_TRUE(check.oriented) << check.Describe();
        if (c.closed) {
            EXPECT_GT(SignedVolume(*result), 0.0);
        }
        EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Offset");
        EXPECT_EQ(td.views.Main().cursorMode, 0);
        EXPECT_EQ(td.services.status.Texts(0).back(), "Ready");
        td.doc.m_Undo.Undo();
        EXPECT_TRUE(InDocument(dome));
        EXPECT_FALSE(InDocument(result));
        EXPECT_EQ(CountObjects(), 1);
    }
}

// An inward offset: the stitcher is told to flip, so the shell still faces
// outwards; the serial class's command gives the same kind of shell and
// leaves the display mode to AddObject.
TEST_F(OffsetCommandTest, InwardOffsetFlipsTheShellOnBothClasses)
{
    for (bool parallel : {true, false}) {
        SCOPED_TRACE(parallel);
        td.doc.GetObjects().DeleteAll();
        CObjTriMesh* dome = AddDome();
        if (parallel)
            CORVAOffsetParallel().OffsetObject(dome, -0.5f, Cell, 0.3f, 1, 1, {});
        else
            CORVAOffset().OffsetObject(dome, -0.5f, Cell, 0.3f, 1, 1, {});
        auto* result = dynamic_cast<CObjTriMesh*>(Last());
        ASSERT_NE(result, dome);
        ASSERT_NE(result, nullptr);
        const auto check = CheckMesh(*result);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
        EXPECT_GT(SignedVolume(*result), 0.0);
        EXPECT_EQ(result->GetDisplayMode(), parallel ? dispShaded : dispMeshDefault);
        EXPECT_EQ(result->GetStatus(), "Offset");
    }
}

// The offsets of a flat sheet (normals +z) under and above plates: each
// keeps its sign and is shortened to the free distance; a ray that misses
// keeps the full offset; zero stays zero; several boundaries count as one.
TEST_F(OffsetCommandTest, BoundariesShortenEachOffsetToTheFreeDistance)
{
    CObjTriMesh sheet = MakeSquareGrid(4, 4.0f);   // 5 x 5 vertices, moved to [0, 4]²
    for (CORVAPt& p : sheet.m_vPoints) {
        p.x += 2.0f;
        p.y += 2.0f;
    }
    sheet.UpdateNormals();
    ASSERT_GT(sheet.m_vPoints[0].nz, 0.0f);
    // Plates over x < 2 at z = 0.3 and under x > 2 at z = -0.2.
    CObjTriMesh above = MakeBox(-1.0f, -1.0f, 0.3f, 1.9f, 5.0f, 0.4f);
    CObjTriMesh below = MakeBox(2.1f, -1.0f, -0.4f, 5.0f, 5.0f, -0.2f);
    above.ComputeBoundingBox();
    below.ComputeBoundingBox();
    struct Case {
        float offset;
        std::vector<CObjTriMesh*> boundaries;
        float left;     // x < 2
        float middle;   // x = 2
        float right;    // x > 2
    };
    const Case cases[] = {
        {0.5f, {&above}, 0.3f, 0.5f, 0.5f},
        {0.2f, {&above}, 0.2f, 0.2f, 0.2f},
        {-0.5f, {&below}, -0.5f, -0.5f, -0.2f},
        {0.5f, {&above, &below}, 0.3f, 0.5f, 0.5f},
        {-0.5f, {&above, &below}, -0.5f, -0.5f, -0.2f},
        {0.0f, {&above, &below}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<float> offsets(static_cast<size_t>(sheet.GetNumPoints()), c.offset);
        CORVAOffsetParallel::LimitOffsetsByBoundaries(sheet, c.boundaries, offsets);
        for (int i = 0; i < sheet.GetNumPoints(); ++i) {
            const float x = sheet.m_vPoints[static_cast<size_t>(i)].x;
            const float expected = x < 1.5f ? c.left : (x > 2.5f ? c.right : c.middle);
            EXPECT_NEAR(offsets[static_cast<size_t>(i)], expected, 1e-4f) << "vertex " << i;
        }
    }
}

// A sheet large enough for the rays to be cast in parallel, under a wavy
// lid: the same offsets on 1 and 16 threads.
TEST_F(OffsetCommandTest, LimitedOffsetsDoNotDependOnTheThreadCount)
{
    CObjTriMesh sheet = MakeSquareGrid(90, 4.0f);
    sheet.UpdateNormals();
    ASSERT_GT(sheet.GetNumPoints(), 8000);
    CObjTriMesh lid = orvena::test::MakeWavyGrid(40, 40, 0.125f, 0.1f);
    for (CORVAPt& p : lid.m_vPoints) {
        p.x -= 2.5f;
        p.y -= 2.5f;
        p.z += 0.3f;
    }
    lid.UpdateNormals();
    lid.ComputeBoundingBox();
    std::vector<float> results[2];
    const int threads[2] = {1, 16};
    const int saved = omp_get_max_threads();
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        results[k].assign(static_cast<size_t>(sheet.GetNumPoints()), 0.5f);
        CORVAOffset::LimitOffsetsByBoundaries(sheet, {&lid}, results[k]);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(results[0], results[1]);
    int limited = 0;
    for (float o : results[0])
        limited += o < 0.45f ? 1 : 0;
    EXPECT_GT(limited, sheet.GetNumPoints() / 2);
}

// With a boundary the command logs the variable offset and the shell stays
// below the plate; without one it logs the constant offset.
TEST_F(OffsetCommandTest, BoundaryMeshesLimitTheShell)
{
    td.CaptureLog();
    CObjTriMesh* dome = AddDome();
    CObjTriMesh* lid = AddMesh(MakeBox(-6.0f, -6.0f, 4.3f, 6.0f, 6.0f, 5.0f), "Lid");
    CORVAOffsetParallel().OffsetObject(dome, 0.6f, Cell, 0.3f, 1, 1, {lid});
    EXPECT_NE(td.LogText().find("Variable Offset\n"), std::string::npos);
    auto* result = dynamic_cast<CObjTriMesh*>(Last());
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, lid);
    result->ComputeBoundingBox();
    float box[6];
    result->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_LT(box[5], 4.3f + Cell);
    EXPECT_GT(box[5], 4.0f);
    EXPECT_GT(box[1], 4.4f);   // the sides keep the full 0.6 mm
    CObjTriMesh* other = AddDome("Other");
    CORVAOffsetParallel().OffsetObject(other, 0.5f, Cell, 0.3f, 1, 1, {});
    EXPECT_NE(td.LogText().find("Constant Offset: 0.500000 mm\n"), std::string::npos);
}

// Failures: an offset that cannot be computed shows "Offsetting failed" (the
// serial class for any failure), Escape shows nothing; the document, the
// source and the previous undo step stay, the cursor and status are reset.
TEST_F(OffsetCommandTest, FailuresLeaveTheDocumentAndTheUndoStep)
{
    struct Case {
        const char* name;
        bool parallel;
        bool empty;   // a source without triangles
        float cell;
        bool escape;
        bool message;
    };
    for (const Case& c :
         {Case{"no triangles", true, true, Cell, false, true}, Case{"zero cell", true, false, 0.0f, false, true},
          Case{"NaN cell", false, false, std::nanf(""), false, true},
          Case{"escape parallel", true, false, Cell, true, false},
          Case{"escape serial", false, false, Cell, true, false}}) {
        SCOPED_TRACE(c.name);
        orvena::test::ToolDocument local;
        CObjTriMesh* source = nullptr;
        {
            auto* mesh = new CObjTriMesh(c.empty ? CObjTriMesh() : MakeHemisphere(16, 32, 4.0f));
            mesh->UpdateNormals();
            mesh->ComputeBoundingBox();
            local.doc.AddObject(nullptr, mesh, 0);
            source = mesh;
        }
        local.doc.m_Undo.BeginStep("Earlier");
        auto* earlier = new CObjTriMesh(MakeSquareGrid(2, 1.0f));
        local.doc.AddObject(nullptr, earlier, 0);
        local.doc.m_Undo.AddCreatedObjectId(earlier->GetId());
        if (c.message)
            local.services.ui.ExpectMessage("Offsetting failed");
        if (c.escape)
            local.services.status.EscapeAtCall(1);
        if (c.parallel)
            CORVAOffsetParallel().OffsetObject(source, 0.5f, c.cell, 0.3f, 1, 0, {});
        else
            CORVAOffset().OffsetObject(source, 0.5f, c.cell, 0.3f, 1, 0, {});
        EXPECT_TRUE(local.services.ui.Done());
        EXPECT_EQ(local.doc.GetObjects().GetCount(), 2);
        EXPECT_EQ(local.doc.GetObjects().FindById(source->GetId()), source);
        std::string label;
        EXPECT_EQ(local.doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Earlier");
        EXPECT_EQ(local.views.Main().cursorMode, 0);
        EXPECT_EQ(local.services.status.Texts(0).back(), "Ready");
        if (c.parallel) {
            EXPECT_EQ(local.services.status.Progress().back(), 0);
        }
    }
}

}   // namespace
