// The range-scan hole-filling tools in the running program, on the cloud of a
// dome with one hole on its flank and an open base: "Fill Holes" (33148)
// opens its panel with the holes listed, "Fill Hole" closes the selected one
// and Cancel leaves the document as it was; "Meshing + Fill Holes" (33174)
// reports its counts and OK puts the meshed scan into the document.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>

#include <cmath>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "scanners/range/CQRXFillHoleDlg.h"
#include "scanners/range/CQrxFillHoleAutoDlg.h"
#include "scanners/range/FillHoleToolCommands.h"

namespace {

// Accepts a null panel and passes the null on, so a tool without a window ends in a failed
// assertion and not in a crash.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

// Lists the top-level objects in document order. Comparing this list with {scan} checks the number
// of objects and also that it is the very same object, not an equal copy.
std::vector<CORVAObject*> Objects(CORVADoc& doc)
{
    std::vector<CORVAObject*> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.push_back(o);
    return list;
}

// The upper half of a sphere of radius 6 about (0, 0, 12), sampled evenly
// along a spiral with its outward normals, without the points within 1.6 mm
// of a site on its flank: a scan with one hole of about 5 mm² and an open
// base.
CObjPtCloud* MakeDomeScan()
{
    constexpr float radius = 6.0f;
    constexpr int count = 4000;
    const float golden = static_cast<float>(M_PI) * (3.0f - std::sqrt(5.0f));
    // The direction (0.6, 0, 0.8) has length 1, since 0.36 + 0.64 = 1, so the site lies exactly on
    // the sphere. It is measured from the sphere's centre, which is why the shift by 12 in z does
    // not enter the distances below.
    const float site[3] = {radius * 0.6f, 0.0f, radius * 0.8f};
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < count; ++i) {
        // Steps through the middles of equal slices from nz = 0.999875 down to 0.000125. It stays
        // above 0, so only the upper half is sampled and the lower rim remains open as the second
        // hole.
        const float nz = 1.0f - (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(1.0f - nz * nz);
        const float phi = golden * static_cast<float>(i);
        const float n[3] = {r * std::cos(phi), r * std::sin(phi), nz};
        const float d[3] = {radius * n[0] - site[0], radius * n[1] - site[1], radius * n[2] - site[2]};
        // Squared lengths are compared, 2.56 being the square of the radius 1.6, which saves a
        // root for each of the 4000 points.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1.6f * 1.6f)
            continue;
        CORVAPt p;
        p.x = radius * n[0];
        p.y = radius * n[1];
        p.z = 12.0f + radius * n[2];
        p.nx = n[0];
        p.ny = n[1];
        p.nz = n[2];
        p.tag = 100;
        cloud->AddPoint(p);
    }
    // The points are filled in by hand, so the cloud has to be told that their normals are valid.
    // The bounding box likewise follows once the last point is in.
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

// Gives each test a running program whose document holds just the dome scan. Open then sends a
// command on that scan and returns the tool together with its panel.
class RangeFillHoleTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp({}, nullptr, true, true);
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        view = frame->GetMainView();
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        scan = MakeDomeScan();
        doc->AddObject(nullptr, scan, 1);
        scan->SetName("Scan");
        doc->UpdateAllViews(0);
        view->OnViewIsometric();
        orvena::test::Settle(50);
    }

    // The tool the command opened, and its panel.
    template <class Tool>
    Tool* Open(int command, QWidget*& panel)
    {
        // Tells a command that was never bound apart from a tool that failed to open. Being an
        // EXPECT, it lets the function go on and return its pointer.
        EXPECT_TRUE(CORVADispatcher::IsRegistered(command));
        doc->m_Selection1 = {scan};
        doc->m_nCommandId = command;
        DispatchCommand(doc);
        orvena::test::Settle(50);
        // Null if no tool or another kind of tool is active. The panel is then null as well, so
        // each test asserts both before using them.
        auto* tool = dynamic_cast<Tool*>(static_cast<CORVAView*>(view)->GetInteractionElement());
        auto* window = tool ? dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow()) : nullptr;
        panel = window ? window->Panel() : nullptr;
        return tool;
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    CObjPtCloud* scan = nullptr;
};

TEST_F(RangeFillHoleTools, FillHolesListsTheHolesFillsTheSelectedOneAndCancelKeepsTheScan)
{
    using Tool = CQRXFillHoleDlg;
    QWidget* panel = nullptr;
    Tool* tool = Open<Tool>(orvena::scanners::cmd::RangeScanFillHoles, panel);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Fill Holes");
    ASSERT_TRUE(tool->IsReady());
    // Opening the tool hides the scan. Leaving it with Cancel has to show it again, which is
    // checked at the end.
    EXPECT_EQ(scan->GetVisible(), 0);

    auto* list = Find<QListWidget>(panel, Tool::IDC_HOLE_LIST);
    auto* text = Find<QLabel>(panel, Tool::IDC_HOLE_TEXT);
    auto* fill = Find<QAbstractButton>(panel, Tool::IDC_FILL_HOLE);
    auto* ok = Find<QAbstractButton>(panel, orvena::ui::IDOK);
    auto* cancel = Find<QAbstractButton>(panel, orvena::ui::IDCANCEL);
    // All five controls are asserted together before the first one is used, since Find returns
    // null for a missing control.
    ASSERT_TRUE(list && text && fill && ok && cancel);
    EXPECT_TRUE(fill->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    // The flank hole and the open base, the hole first and selected.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Hole0");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Hole0, area = "))) << text->text().toStdString();
    // The caption is searched by its text among all labels of the panel, so its position and name
    // do not matter.
    bool found = false;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        found = found || label->text() == QStringLiteral("Select Hole:");
    EXPECT_TRUE(found);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("range-fill-holes", nullptr);

    fill->click();
    orvena::test::Settle(30);
    // The filled hole is now a patch in the tool's own work and has left the list.
    EXPECT_EQ(tool->GetWork().GetPatches().size(), 1u);
    ASSERT_EQ(list->count(), 1);
    // The remaining hole keeps its name although it has moved up to the first row: names are not
    // renumbered after a fill. The description is empty as well until a hole is selected again.
    EXPECT_EQ(list->item(0)->text().toStdString(), "Hole1");
    EXPECT_TRUE(text->text().isEmpty());
    orvena::test::Settle(80);
    orvena::test::ShootScreen("range-fill-holes-filled", nullptr);

    cancel->click();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    // The fill existed only inside the tool, so after Cancel the document holds the same scan
    // object and nothing else.
    EXPECT_EQ(Objects(*doc), std::vector<CORVAObject*>{scan});
    EXPECT_EQ(scan->GetVisible(), 1);
}

TEST_F(RangeFillHoleTools, MeshingAndFillHolesReportsItsCountsAndOkAddsTheMesh)
{
    using Tool = CQrxFillHoleAutoDlg;
    // Has to be set before the tool opens, because the counts are ready as soon as the panel
    // shows. The base is a circle of radius 6 with an area of about 113 and exceeds the limit of
    // 50, while the flank hole stays below it.
    running->app->m_Settings.m_QRX.m_fHoleSize = 50.0f;
    QWidget* panel = nullptr;
    Tool* tool = Open<Tool>(orvena::scanners::cmd::RangeScanMeshAndFillHoles, panel);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Meshing + Fill Holes");
    auto* result = Find<QLabel>(panel, Tool::IDC_RESULT_TEXT);
    auto* ok = Find<QAbstractButton>(panel, orvena::ui::IDOK);
    ASSERT_TRUE(result && ok);
    // Both openings are found, but only the flank hole is within the limit, so the open base is
    // counted and left open.
    EXPECT_EQ(result->text().toStdString(), "Number Of Holes: 2\nHoles to be filled: 1\nHoles filled: 1");
    EXPECT_TRUE(ok->isEnabled());
    orvena::test::Settle(80);
    orvena::test::ShootScreen("range-mesh-and-fill-holes", nullptr);

    ok->click();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    const std::vector<CORVAObject*> objects = Objects(*doc);
    // The mesh takes the place of the scan in the document: one object is left and it is a
    // triangle mesh.
    ASSERT_EQ(objects.size(), 1u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Meshing");
    // Undo must bring back the scan object itself, as the comparison is by pointer. The scan
    // therefore has to stay alive after OK has taken it out of the document.
    doc->m_Undo.Undo();
    EXPECT_EQ(Objects(*doc), std::vector<CORVAObject*>{scan});
}

}   // namespace
