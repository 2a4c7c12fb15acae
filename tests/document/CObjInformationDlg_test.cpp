// The object information panel: the summary of the order and of the objects
// by kind, the report of the chosen object (the counts of a mesh among it),
// clicks in the view, and "Show Single Objects".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CObjInformationDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Dlg = CObjInformationDlg;

class ObjectInformationTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(T* object, const std::string& name)
    {
        tools.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }

    Dlg* Open()
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        auto* dlg = new Dlg;
        dlg->SetObjects(all);
        dlg->Create(Dlg::IDD);
        dlg->ShowWindow();
        return dlg;
    }

    static void Choose(Dlg* dlg, int entry)
    {
        dlg->GetWindow()->SetCurrentItem(Dlg::IDC_LIST, entry);
        dlg->OnCommand(Dlg::IDC_LIST, NotifySelChange);
    }
    static std::string Report(const Dlg* dlg) { return dlg->GetWindow()->GetItemText(Dlg::IDC_REPORT); }

    orvena::test::ToolDocument tools;
};

TEST_F(ObjectInformationTest, TheSummaryListsTheOrderAndTheObjectsByKind)
{
    Add(new CObjTriMesh(orvena::test::MakeTetrahedron()), "Jaw");
    Add(new CObjTriMesh(orvena::test::MakeCube()), "Tray");
    tools.CaptureLog();
    Dlg* dlg = Open();
    // An empty order record: "n/a" on every header line, no comment line;
    // only meshes: one category line.
    const std::string summary =
        "Job-ID: n/a\nPatient: n/a\nDentist: n/a\nTechnician: n/a\nCreation Date:n/a\n"
        "Date: n/a\nTime: n/a\nNumber of Objects: 2\nTriangle Meshes: 2\n\n";
    EXPECT_EQ(Report(dlg), summary);
    EXPECT_EQ(dlg->reportText, summary);
    EXPECT_NE(tools.LogText().find(summary), std::string::npos) << "every report text goes to the log";
    EXPECT_EQ(dlg->GetWindow()->GetItemCount(Dlg::IDC_SHOW), 2);
    EXPECT_EQ(dlg->GetWindow()->GetItemString(Dlg::IDC_SHOW, 1), "Triangle Meshes");
    dlg->OnCancel();

    tools.doc.m_Order.m_strJobId = "00042";
    tools.doc.m_Order.m_strPatient = "Doe";
    tools.doc.m_Order.m_strComment = "upper jaw";
    auto* cloud = Add(new CObjPtCloud, "Scan");
    cloud->SetVisible(0);
    dlg = Open();
    const std::string report = Report(dlg);
    EXPECT_EQ(report.rfind("Job-ID: 00042\nPatient: Doe\n", 0), 0u) << report;
    EXPECT_NE(report.find("Comment: upper jaw\nNumber of Objects: 3\nPointclouds: 1\nTriangle Meshes: 2\n\n"),
              std::string::npos)
        << report;
    // The hidden cloud is not listed while hidden objects are ignored.
    EXPECT_EQ(dlg->GetWindow()->GetItemCount(Dlg::IDC_LIST), 2);
    dlg->OnCancel();
}

TEST_F(ObjectInformationTest, ChoosingAMeshShowsItsCountsAndBoundingBox)
{
    CObjTriMesh* jaw = Add(new CObjTriMesh(orvena::test::MakeTetrahedron()), "Jaw");
    CObjTriMesh* tray = Add(new CObjTriMesh(orvena::test::MakeCube(2.0f)), "Tray");
    Dlg* dlg = Open();
    Choose(dlg, 0);
    std::string report = Report(dlg);
    EXPECT_EQ(report.rfind("*** Jaw:\nPoints: 4\nTriangles: 4\n", 0), 0u) << report;
    EXPECT_NE(report.find("Bounding Box:\nxmin = 0.000\nxmax = 1.000\n"), std::string::npos) << report;
    EXPECT_EQ(tools.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(jaw->GetId())});

    // A click in the view makes the clicked object's entry current.
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    dlg->OnObjectPicked(tray, -1, 3, hit, MouseKeyLeft);
    EXPECT_EQ(dlg->GetWindow()->GetCurrentItem(Dlg::IDC_LIST), 1);
    report = Report(dlg);
    EXPECT_EQ(report.rfind("*** Tray:\nPoints: 8\nTriangles: 12\n", 0), 0u) << report;
    EXPECT_NE(report.find("xmax = 2.000\n"), std::string::npos) << report;
    EXPECT_EQ(tools.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(tray->GetId())});

    // The highlight goes with the panel; the panel detaches although it
    // never calls EndInteraction.
    dlg->OnCancel();
    EXPECT_TRUE(tools.views.selected.empty());
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.m_nBusy, 0);
}

TEST_F(ObjectInformationTest, ShowSingleObjectsLastsWhileThePanelIsOpen)
{
    CObjTriMesh* jaw = Add(new CObjTriMesh(orvena::test::MakeTetrahedron()), "Jaw");
    CObjTriMesh* tray = Add(new CObjTriMesh(orvena::test::MakeCube()), "Tray");
    auto* scan = Add(new CObjPtCloud, "Scan");
    scan->SetVisible(0);
    Dlg* dlg = Open();
    // Switched on with no entry current: every object of the panel hides.
    dlg->GetWindow()->SetCheck(Dlg::IDC_SHOW_SINGLE, 1);
    dlg->OnCommand(Dlg::IDC_SHOW_SINGLE, NotifyClicked);
    EXPECT_EQ(jaw->GetVisible(), 0);
    EXPECT_EQ(tray->GetVisible(), 0);
    Choose(dlg, 1);
    EXPECT_EQ(jaw->GetVisible(), 0);
    EXPECT_EQ(tray->GetVisible(), 1);
    // Off: the visibility of the opening comes back.
    dlg->GetWindow()->SetCheck(Dlg::IDC_SHOW_SINGLE, 0);
    dlg->OnCommand(Dlg::IDC_SHOW_SINGLE, NotifyClicked);
    EXPECT_EQ(jaw->GetVisible(), 1);
    EXPECT_EQ(scan->GetVisible(), 0);
    // On again, then the panel closes: everything as before.
    dlg->GetWindow()->SetCheck(Dlg::IDC_SHOW_SINGLE, 1);
    dlg->OnCommand(Dlg::IDC_SHOW_SINGLE, NotifyClicked);
    EXPECT_EQ(jaw->GetVisible(), 0);
    dlg->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(jaw->GetVisible(), 1);
    EXPECT_EQ(tray->GetVisible(), 1);
    EXPECT_EQ(scan->GetVisible(), 0);
}

TEST_F(ObjectInformationTest, TheContextCommandsStayDisabledWhileNothingFillsTheirList)
{
    Add(new CObjTriMesh(orvena::test::MakeTetrahedron()), "Jaw");
    Dlg* dlg = Open();
    for (int id : {Dlg::ID_INFO_COLOR, Dlg::ID_INFO_PIXELSIZE, Dlg::ID_INFO_RENAME})
        EXPECT_FALSE(dlg->IsContextCommandEnabled(id)) << id;
    // A right click on the list shows no menu and changes nothing.
    dlg->OnListContextMenu(0, 5, 5);
    EXPECT_TRUE(dlg->contextObjects.empty());
    dlg->OnCancel();
}

}   // namespace
