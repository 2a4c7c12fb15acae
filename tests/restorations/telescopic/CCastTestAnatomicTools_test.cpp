// The stand-alone freeforming and reduction tools on the anatomic crown of
// the test stump, headless: their starts, a drag with its snapshots, OK and
// Cancel, and the reduction area chosen through the curve tool.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CCastTestAnatomicFreeformDlg.h"
#include "restorations/telescopic/CCastTestAnatomicReductionDlg.h"
#include "support/SolidChecks.h"
#include "support/TelescopicAnatomic.h"
#include "support/ToolTestSupport.h"

namespace {

namespace tel = orvena::test::telescopic;

constexpr const char* MissingText = "Editing not possible!\nPlease delete and create the element once again.";
constexpr int ViewPixels = 400;

class AnatomicToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_path = new tel::AnatomicPath(tel::RunAnatomicPath()); }
    static void TearDownTestSuite()
    {
        delete s_path;
        s_path = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_path->result, 0) << s_path->failedStep; }
    void TearDown() override
    {
        // A tool a failed expectation left open.
        if (auto* tool = dynamic_cast<CInteractionDlg*>(td.views.Current()))
            tool->DestroyWindow();
    }

    // The anatomic crown, the minimum wall and the inner crown by name.
    CObjTriMesh* AddAnatomicObjects(bool crown = true, bool minWall = true)
    {
        if (minWall)
            tel::AddNamedCopy(td.doc, s_path->minWall, "MinWallThickness");
        tel::AddNamedCopy(td.doc, s_path->innerCrown, "InnerCrown");
        tel::AddNamedCopy(td.doc, s_path->borderLine, "WTPL");
        if (crown)
            tel::AddNamedCopy(td.doc, s_path->crown, "Anatomic Crown");
        return Mesh("Anatomic Crown");
    }
    CObjTriMesh* Mesh(const char* name) { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName(name)); }
    int Count(const char* name, const char* status = nullptr)
    {
        int n = 0;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            n += o->GetName() == name && (!status || o->GetStatus() == status) ? 1 : 0;
        return n;
    }
    CObjTriMesh* WithStatus(const char* status)
    {
        CObjTriMesh* found = nullptr;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == status)
                found = dynamic_cast<CObjTriMesh*>(o);
        return found;
    }
    // The main view looking down onto the crown, which fills it.
    void LookAtCrown(const CObjTriMesh& crown)
    {
        float b[6];
        crown.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        td.views.Main().LookDownZ(0.5f * (b[0] + b[1]), 0.5f * (b[2] + b[3]), 8.0f, ViewPixels, ViewPixels);
    }
    std::array<float, 3> World(int x, int y)
    {
        std::array<float, 3> w{};
        EXPECT_TRUE(td.views.Main().ClientToWorld(x, y, CCastTestAnatomicFreeformDlg::MouseDepth, w.data()));
        return w;
    }

    static tel::AnatomicPath* s_path;
    orvena::test::ToolDocument td;
};

tel::AnatomicPath* AnatomicToolsTest::s_path = nullptr;

// Each tool reads its objects by name; without them it says so and closes,
// and the document stays as it was.
TEST_F(AnatomicToolsTest, ToolsCloseWithAMessageWithoutTheirObjects)
{
    const struct {
        const char* what;
        bool reduction, crown, minWall;
    } cases[] = {
        {"freeforming, nothing", false, false, false},
        {"freeforming, no minimum wall", false, true, false},
        {"freeforming, no crown", false, false, true},
        {"reduction, no crown", true, false, true},
    };
    for (const auto& c : cases) {
        orvena::test::ToolDocument local;
        if (c.minWall)
            tel::AddNamedCopy(local.doc, s_path->minWall, "MinWallThickness");
        if (c.crown)
            tel::AddNamedCopy(local.doc, s_path->crown, "Anatomic Crown");
        const int objects = local.doc.GetObjects().GetCount();
        local.services.ui.ExpectMessage(MissingText);
        CInteractionDlg* tool = c.reduction ? static_cast<CInteractionDlg*>(new CCastTestAnatomicReductionDlg)
                                            : new CCastTestAnatomicFreeformDlg;
        tool->Create(c.reduction ? CCastTestAnatomicReductionDlg::TemplateId
                                 : CCastTestAnatomicFreeformDlg::TemplateId);
        EXPECT_TRUE(local.services.ui.Done()) << c.what;
        EXPECT_EQ(local.views.Current(), nullptr) << c.what;
        EXPECT_EQ(local.doc.GetObjects().GetCount(), objects) << c.what;
        EXPECT_EQ(local.doc.m_nBusy, 0) << c.what;
    }
}

// A complete drag: the seam stays, what lies 5 or more from it moves by half
// the mouse's displacement; one step back is the crown of the start; Cancel
// brings the replaced crown back and leaves no freeformed copy.
TEST_F(AnatomicToolsTest, FreeformDragStepsBackAndCancelRestoresTheCrown)
{
    CObjTriMesh* sourceCrown = AddAnatomicObjects();
    ASSERT_NE(sourceCrown, nullptr);
    const int objects = td.doc.GetObjects().GetCount();
    LookAtCrown(*sourceCrown);

    auto* tool = new CCastTestAnatomicFreeformDlg;
    tool->Create(CCastTestAnatomicFreeformDlg::TemplateId);
    ASSERT_EQ(td.views.Current(), tool);
    CObjTriMesh* crown = tool->freeformedCrown;
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(Mesh("Anatomic Crown"), crown);
    EXPECT_EQ(crown->GetStatus(), "Freeformed");
    EXPECT_EQ(crown->GetVisible(), 0) << "the overlay draws it";
    EXPECT_GT(tool->seamPoints.GetNumPoints(), 0);
    CToolWindow* window = tool->GetWindow();
    EXPECT_FALSE(window->IsControlEnabled(CCastTestAnatomicFreeformDlg::IdBack));
    EXPECT_FALSE(window->IsControlEnabled(CCastTestAnatomicFreeformDlg::IdForward));
    const CObjTriMesh start(*crown);

    window->SetCheck(CCastTestAnatomicFreeformDlg::IdCusps, 0);
    window->SetCheck(CCastTestAnatomicFreeformDlg::IdComplete, 1);
    const int cx = ViewPixels / 2, cy = ViewPixels / 2;
    tool->OnMouseMove(cx, cy, 0);
    ASSERT_EQ(tool->selectedRegion, 0);
    tool->OnLButtonDown(cx, cy, MouseKeyLeft);
    ASSERT_TRUE(tool->regionDragging);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), 1);
    tool->OnMouseMove(cx + 40, cy - 10, MouseKeyLeft);
    tool->OnMouseMove(cx + 20, cy + 30, MouseKeyLeft);
    tool->OnLButtonUp(cx + 20, cy + 30, 0);
    EXPECT_FALSE(tool->regionDragging);
    const std::array<float, 3> a = World(cx, cy), b = World(cx + 20, cy + 30);
    const float shift[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    ASSERT_GT(std::hypot(shift[0], shift[1]), 0.5f);

    int far = 0;
    for (size_t i = 0; i < start.m_vPoints.size(); ++i) {
        const CORVAPt &p = start.m_vPoints[i], &q = crown->m_vPoints[i];
        if (p.tag <= 1) {
            ASSERT_EQ(q.x, p.x) << i;
            ASSERT_EQ(q.y, p.y) << i;
            ASSERT_EQ(q.z, p.z) << i;
            continue;
        }
        const CORVAPt* nearest = tool->seamPoints.GetCachedCloudGrid()->FindNearestPoint(p.x, p.y, p.z, 5.0f);
        if (nearest)
            continue;
        ++far;
        ASSERT_NEAR(q.x - p.x, 0.5f * shift[0], 1e-4f) << i;
        ASSERT_NEAR(q.y - p.y, 0.5f * shift[1], 1e-4f) << i;
        ASSERT_NEAR(q.z - p.z, 0.5f * shift[2], 1e-4f) << i;
    }
    EXPECT_GT(far, 0);
    EXPECT_TRUE(window->IsControlEnabled(CCastTestAnatomicFreeformDlg::IdBack));
    EXPECT_FALSE(window->IsControlEnabled(CCastTestAnatomicFreeformDlg::IdForward));

    tool->OnCommand(CCastTestAnatomicFreeformDlg::IdBack, NotifyClicked);
    for (size_t i = 0; i < start.m_vPoints.size(); ++i)
        ASSERT_EQ(crown->m_vPoints[i].z, start.m_vPoints[i].z) << i;
    EXPECT_FALSE(window->IsControlEnabled(CCastTestAnatomicFreeformDlg::IdBack));
    EXPECT_TRUE(window->IsControlEnabled(CCastTestAnatomicFreeformDlg::IdForward));

    tool->OnCancel();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(Mesh("Anatomic Crown"), sourceCrown);
    EXPECT_EQ(Count("Anatomic Crown", "Freeformed"), 0);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), objects);
    EXPECT_EQ(sourceCrown->GetVisible(), 1);
    EXPECT_EQ(td.doc.m_bChanged, 0);
}

// OK ensures the minimum wall: the freeformed crown stays as "Anatomic
// Crown", shown, closed and sound, with the replaced one in the undo step.
TEST_F(AnatomicToolsTest, FreeformOkKeepsASoundCrownInItsUndoStep)
{
    CObjTriMesh* sourceCrown = AddAnatomicObjects();
    LookAtCrown(*sourceCrown);
    auto* tool = new CCastTestAnatomicFreeformDlg;
    tool->Create(CCastTestAnatomicFreeformDlg::TemplateId);
    CObjTriMesh* crown = tool->freeformedCrown;
    ASSERT_NE(crown, nullptr);
    // A cusp pulled down into the crown by a little.
    tool->GetWindow()->SetCheck(CCastTestAnatomicFreeformDlg::IdCusps, 1);
    bool dragged = false;
    for (int y = 100; y <= 300 && !dragged; y += 10)
        for (int x = 100; x <= 300 && !dragged; x += 10) {
            tool->OnMouseMove(x, y, 0);
            if (tool->selectedRegion > 0) {
                tool->OnLButtonDown(x, y, MouseKeyLeft);
                tool->OnMouseMove(x + 6, y + 6, MouseKeyLeft);
                tool->OnLButtonUp(x + 6, y + 6, 0);
                dragged = true;
            }
        }
    ASSERT_TRUE(dragged) << "no cusp under the view";
    EXPECT_EQ(tool->history.size(), 2u);

    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done()) << "no message";
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(Mesh("Anatomic Crown"), crown);
    EXPECT_EQ(crown->GetStatus(), "Freeformed");
    EXPECT_EQ(crown->GetVisible(), 1);
    EXPECT_EQ(td.doc.m_bChanged, 1);
    EXPECT_EQ(orvena::test::SolidFaults(*crown, "freeformed_crown"), "");
    const auto& removed = td.doc.m_Undo.GetRemovedObjects();
    EXPECT_NE(std::find(removed.begin(), removed.end(), sourceCrown), removed.end());
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Anatomic Freeforming");
}

// A closed minimum wall without its rim line cannot be opened for the wall
// step: OK says the wall was not ensured and the tool stays open.
TEST_F(AnatomicToolsTest, FreeformOkWithoutTheRimLineKeepsTheToolOpen)
{
    AddAnatomicObjects();
    td.doc.GetObjects().DeleteById(td.doc.GetObjects().FindByName("WTPL")->GetId());
    auto* tool = new CCastTestAnatomicFreeformDlg;
    tool->Create(CCastTestAnatomicFreeformDlg::TemplateId);
    ASSERT_EQ(td.views.Current(), tool);
    td.services.ui.ExpectMessage("Error ensuring wall thickness!");
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.views.Current(), tool);
    EXPECT_FALSE(tool->okPressed);
    tool->OnCancel();
    EXPECT_EQ(Count("Anatomic Crown", "Freeformed"), 0);
}

class AnatomicReductionToolTest : public AnatomicToolsTest {
protected:
    void SetUp() override
    {
        AnatomicToolsTest::SetUp();
        sourceCrown = AddAnatomicObjects();
        tool = new CCastTestAnatomicReductionDlg;
        tool->Create(CCastTestAnatomicReductionDlg::TemplateId);
        ASSERT_EQ(td.views.Current(), tool);
    }
    // Select, then the curve tool reads a circle of radius 1.5 about the
    // crown's axis on its occlusal surface, and accepts it (or is cancelled).
    void SelectOcclusalArea(bool accept)
    {
        tool->OnCommand(CCastTestAnatomicReductionDlg::IdSelect, NotifyClicked);
        auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
        ASSERT_NE(curveTool, nullptr);
        if (!accept) {
            curveTool->OnCancel();
            return;
        }
        CObjTriMesh part(tool->crownPart);
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("telcrown_area_" + std::to_string(::getpid()) + ".xyz");
        {
            std::ofstream out(file);
            const float down[3] = {0.0f, 0.0f, -1.0f};
            for (int i = 0; i < 60; ++i) {
                const float angle = 6.2831853f * static_cast<float>(i) / 60.0f;
                const float start[3] = {1.5f * std::cos(angle), 1.5f * std::sin(angle), 20.0f};
                out << start[0] << ' ' << start[1] << ' ' << 20.0f - tel::RayDistance(part, start, down) << " 0 0 1\n";
            }
        }
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        EXPECT_EQ(curveTool->ImportPolyline(), 0);
        std::filesystem::remove(file);
    }

    CObjTriMesh* sourceCrown = nullptr;
    CCastTestAnatomicReductionDlg* tool = nullptr;
};

// The crown part keeps the library surface: every triangle has a corner
// tagged above 1. Without an area OK runs the complete reduction.
TEST_F(AnatomicReductionToolTest, OkWithoutAreaReducesCompletely)
{
    EXPECT_EQ(tool->GetWindow()->GetItemText(CCastTestAnatomicReductionDlg::IdPartialDepth), "-1");
    EXPECT_EQ(tool->GetWindow()->GetItemText(CCastTestAnatomicReductionDlg::IdOcclusal), "0.3");
    ASSERT_GT(tool->crownPart.GetNumTriangles(), 0);
    for (const CORVAMeshTri& t : tool->crownPart.m_vTriangles) {
        const auto& v = tool->crownPart.m_vPoints;
        ASSERT_TRUE(v[t.i0].tag > 1 || v[t.i1].tag > 1 || v[t.i2].tag > 1);
    }
    CObjTriMesh expected;
    CObjTriMesh part(tool->crownPart);
    ASSERT_EQ(CCastTelCrown().ReduceByDirections(part, expected, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f), 0);

    EXPECT_EQ(td.doc.m_bChanged, 0);
    tool->OnOK();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(td.doc.m_bChanged, 1);
    EXPECT_EQ(Count("Anatomic Crown", "Reduced"), 1);
    EXPECT_EQ(Count("Anatomic Crown"), 2);
    CObjTriMesh* reduced = WithStatus("Reduced");
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(tel::TriangleSet(*reduced), tel::TriangleSet(expected));
    EXPECT_EQ(orvena::test::SolidFaults(*reduced, "reduced_crown"), "");
    const auto& removed = td.doc.m_Undo.GetRemovedObjects();
    EXPECT_NE(std::find(removed.begin(), removed.end(), sourceCrown), removed.end());
}

// Select again drops the first area, its curve and its display copy before
// the curve tool starts; a cancelled curve leaves no area, so OK reduces
// completely; closing leaves neither curve nor display copy behind.
TEST_F(AnatomicReductionToolTest, SelectClearsThePreviousAreaAndClosingRemovesItsObjects)
{
    SelectOcclusalArea(true);
    ASSERT_EQ(td.views.Current(), tool);
    EXPECT_EQ(Count("TelCrownRedArea"), 1);
    EXPECT_EQ(Count("DrawRedArea"), 1);
    EXPECT_GT(tool->reductionArea.GetNumTriangles(), 0);
    const CORVAObject* display = td.doc.GetObjects().FindByName("DrawRedArea");
    EXPECT_EQ(display->m_nColor, CCastTestAnatomicReductionDlg::AreaColour);
    EXPECT_EQ(display->m_nDisplayMode, 12);

    SelectOcclusalArea(false);
    EXPECT_EQ(td.views.Current(), tool);
    EXPECT_EQ(Count("TelCrownRedArea"), 0);
    EXPECT_EQ(Count("DrawRedArea"), 0);
    EXPECT_EQ(tool->reductionArea.GetNumTriangles(), 0);

    SelectOcclusalArea(true);
    ASSERT_GT(tool->reductionArea.GetNumTriangles(), 0);
    tool->OnCancel();
    EXPECT_EQ(Count("TelCrownRedArea"), 0);
    EXPECT_EQ(Count("DrawRedArea"), 0);
    EXPECT_EQ(Mesh("Anatomic Crown"), sourceCrown);
}

// The display copy belongs to the document: one the user deleted is simply
// gone for the tool, and the partial reduction still runs on the area.
TEST_F(AnatomicReductionToolTest, DisplayCopyDeletedByTheUserIsNotTouchedAgain)
{
    SelectOcclusalArea(true);
    CORVAObject* display = td.doc.GetObjects().FindByName("DrawRedArea");
    ASSERT_NE(display, nullptr);
    td.doc.GetObjects().DeleteById(display->GetId());

    CObjTriMesh expected, part(tool->crownPart), area(tool->reductionArea);
    ASSERT_EQ(CCastTelCrown().ReduceByDepth(part, expected, area, -1.0f), 0);
    tool->OnOK();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(Count("DrawRedArea"), 0);
    EXPECT_EQ(Count("TelCrownRedArea"), 0);
    ASSERT_EQ(Count("Anatomic Crown", "Reduced"), 1);
    const CObjTriMesh* reduced = WithStatus("Reduced");
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(tel::TriangleSet(*reduced), tel::TriangleSet(expected));
}

}   // namespace
