/*
 * Drives the undercut commands through their dialogs and inspects the lines and meshes they add to
 * the document, then checks directly how triangles near an excluded axis are marked. In the
 * command tests, dialog answers and expected messages are queued first, the command runs, and Done
 * confirms that they were all used. Results are then found by status text or name, because the
 * commands hand nothing back to the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;
using orvena::platform::DialogModel;

// Walks the document's linked list from first to last, so matches come in document order. The
// status must match exactly, and the pointers still belong to the document.
std::vector<CORVAObject*> WithStatus(CORVADoc& doc, const std::string& status)
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        if (o->GetStatus() == status)
            found.push_back(o);
    return found;
}

// Euclidean distance between the two end points; callers allow 1e-3 because it is computed from
// rounded float coordinates.
float LineLength(const CObjLine& line)
{
    float a[3], b[3];
    line.GetStartPoint(a[0], a[1], a[2]);
    line.GetEndPoint(b[0], b[1], b[2]);
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
}

TEST(UndercutCommands, OptimalDirectionAddsALineAndATurnedCopyAndNamesWhatItCannotSearch)
{
    ToolDocument tool;
    auto* plate = new CObjTriMesh(MakeGrid(4, 4));
    plate->UpdateNormals();
    plate->ComputeBoundingBox();
    plate->SetName("Plate");
    tool.doc.AddObject(nullptr, plate, 1);
    // Left without points, so the search has nothing to work on and must report this object by
    // name while the plate is still handled.
    auto* cloud = new CObjPtCloud();
    cloud->SetName("Points");
    tool.doc.AddObject(nullptr, cloud, 1);

    // The callback first checks the preset values and then switches on 1407, the one setting it
    // changes. That setting is what keeps the plate in the document after its turned copy is
    // added.
    tool.services.ui.ExpectDialog(387, [](DialogModel& model) {
        EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(1406)), 0.5f);
        EXPECT_TRUE(model.GetBool(1015));
        EXPECT_FALSE(model.GetBool(1407));
        model.SetBool(1407, true);
        return true;
    });
    // Expected once, for the cloud alone; the mesh before it in the list must not raise a message.
    tool.services.ui.ExpectMessage("Could not find optimal direction in object Points");
    CORVAUndercuts analyser;
    analyser.OptimalDirectionCommand({plate, cloud});
    EXPECT_TRUE(tool.services.ui.Done());

    const auto lines = WithStatus(tool.doc, "Optimal Direction");
    // Two objects went in but just one line may come out, since the cloud has no direction to
    // show.
    ASSERT_EQ(lines.size(), 1u);
    auto* line = dynamic_cast<CObjLine*>(lines[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetColor(), 8454016u);
    EXPECT_EQ(line->GetPointSize(), 2.0f);
    EXPECT_NEAR(LineLength(*line), 20.0f, 1e-3);
    ASSERT_EQ(WithStatus(tool.doc, "Transformed").size(), 1u);
    // "Keep old data" was on: the plate stays.
    EXPECT_NE(tool.doc.GetObjects().FindByName("Plate"), nullptr);
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");
}

TEST(UndercutCommands, RemoveUndercutsAddsTheBlockedOutModelAndTheDirectionAlongTheView)
{
    ToolDocument tool;
    // The view is set up before the command because the removal direction is taken from it and not
    // from an argument.
    tool.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, 400, 400);
    auto* mushroom = new CObjTriMesh(MakeMushroom());
    mushroom->SetName("Mushroom");
    tool.doc.AddObject(nullptr, mushroom, 1);

    // Returning true without changing a value runs the command with the dialog's own defaults.
    tool.services.ui.ExpectDialog(137, [](DialogModel& model) {
        EXPECT_EQ(model.Title(), "Remove Undercuts");
        return true;
    });
    CORVAUndercuts analyser;
    analyser.RemoveUndercutsCommand({mushroom});
    EXPECT_TRUE(tool.services.ui.Done());

    const auto results = WithStatus(tool.doc, "Undercuts Removed");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_GT(dynamic_cast<CObjTriMesh*>(results[0])->GetNumTriangles(), 0);
    // Looked up by name, as the status search above is used for the blocked-out mesh.
    auto* line = dynamic_cast<CObjLine*>(tool.doc.GetObjects().FindByName("Direction"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetColor(), 8454016u);
    EXPECT_NEAR(LineLength(*line), 20.0f, 1e-3);
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");
}

TEST(UndercutRemovalMarks, ExclusionKeepsOnlyTrianglesWhoseFirstCornerIsExcluded)
{
    ToolDocument tool;
    // The segment from (0, 0, -50) to (0, 0, 50): every vertex within 7 of
    // the z axis is excluded.
    auto* seg = new CObjPtCloud();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // The point's normal gives the segment its direction, so the up vector matters as much as the
    // position. The cloud is not passed to the marking call below, which can reach it only through
    // the document.
    seg->AddPoint(CORVAPt::At(origin, 0, up));
    seg->SetName("SegInfoCld");
    tool.doc.AddObject(nullptr, seg, 1);

    CObjTriMesh strip = MakeGrid(20, 1);
    // Corners cycled (orientation kept) so that the triangles at x = 7 .. 8
    // start at either end.
    for (size_t t = 0; t < strip.m_vTriangles.size(); ++t) {
        // Triangle t is turned t % 3 times: (a, b, c) stays for t = 0, becomes (b, c, a) for t = 1
        // and (c, a, b) for t = 2. A cyclic turn keeps the winding, so the facing does not change,
        // only which corner comes first.
        CORVAMeshTri& tri = strip.m_vTriangles[t];
        for (size_t k = 0; k < t % 3; ++k)
            tri = CORVAMeshTri(tri.i1, tri.i2, tri.i0);
    }
    strip.UpdateNormals();
    strip.ComputeBoundingBox();
    const float down[3] = {0.0f, 0.0f, -1.0f};
    CORVAUndercuts analyser;
    const float share = analyser.MarkUndercutTriangles(strip, down);

    int excluded = 0;
    for (const CORVAPt& p : strip.m_vPoints) {
        // The limit is inclusive: a vertex at exactly 7 from the axis is excluded and gets tag 1,
        // one just beyond it gets -1.
        const bool near = std::hypot(p.x, p.y) <= 7.0f;
        EXPECT_EQ(p.tag, near ? 1 : -1) << p.x << " " << p.y;
        excluded += near ? 1 : 0;
    }
    // Counts triangles that have an excluded vertex only at the second or third corner. Without at
    // least one of them, the test could not tell a first-corner rule from an any-corner rule.
    int laterCornerOnly = 0;
    for (const CORVAMeshTri& tri : strip.m_vTriangles) {
        const bool first = strip.m_vPoints[tri.i0].tag == 1;
        EXPECT_EQ(tri.tag, first ? 0 : -1);
        if (!first && (strip.m_vPoints[tri.i1].tag == 1 || strip.m_vPoints[tri.i2].tag == 1))
            ++laterCornerOnly;
    }
    EXPECT_GT(laterCornerOnly, 0);
    EXPECT_FLOAT_EQ(share, static_cast<float>(strip.GetNumPoints() - excluded) / strip.GetNumTriangles());
}

}   // namespace
