// The library tooth and retention tools in the running program, on the
// crowned jaw with the test package in a program folder of its own: their
// panels (templates 500 and 501) by control id, a tooth placed on the
// highest crown, turned with a left drag in the main view and stretched with
// the wheel as a person would, a screenshot of it on the jaw, then Cancel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform_qt/DialogBase.h"
#include "restorations/cast/CCastLibToothDlg.h"
#include "restorations/cast/CCastLibToothShapes.h"
#include "restorations/cast/CCastRetentionDlg.h"
#include "support/ElementPackageFiles.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;

// Takes the library tooth and retention tools through placing, changing and cancelling an element
// on a synthetic jaw. The fixture gives the program a folder of its own, writes a package into it,
// adds the jaw and finds a high crown point with rays from above. That point and its triangle are
// the pick both tests hand to their tool. Each test then changes the element through the panel,
// cancels and checks that its name is gone from the document. TearDown restores the program folder
// before the base fixture shuts down.
struct CastLibToothInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(10.0f);
        CORVAApp* app = running->app.get();
        savedFolder = app->GetProgramFolder();
        // Set before the package is written, because the path below is built from the program
        // folder. Both steps come before a tool is created, so the lists have something to show.
        app->SetProgramFolder(orvena::test::HomeFolder() / "tooth-package");
        orvena::test::WritePackage(app->GetProgramFolder() / "SurfData.bin",
                                   orvena::test::tooth::ToothPackageEntries(
                                       orvena::test::tooth::ToothShape(3.5f, 3.0f, 5.0f)),
                                   app->m_Settings.GetPasswords().m_strSurfData);
        auto jawMesh = std::make_unique<CObjTriMesh>(orvena::test::MakeClosedSyntheticJaw(20000));
        jawMesh->UpdateNormals();
        // The scan below takes its limits from this box, so it has to be computed first.
        jawMesh->ComputeBoundingBox();
        // The plain pointer is taken before release empties the unique_ptr; the mesh itself lives
        // on in the document.
        jaw = jawMesh.get();
        doc->AddObject(nullptr, jawMesh.release(), 1);
        jaw->SetName("WorkModel");
        // The highest point of the crowns, seen from above.
        CORVAMeshGrid* grid = jaw->GetMeshGrid(jaw->GetAverageEdgeLength());
        // Starts far below the jaw so that the first hit is accepted whatever its height.
        top[2] = -1e9f;
        // Samples the box in steps of 1 in x and y, so the result is the highest sampled point and
        // can lie slightly beside the true peak. The box holds the minimum and maximum of x, then
        // of y, then of z.
        for (float y = jaw->m_fBBox[2]; y <= jaw->m_fBBox[3]; y += 1.0f)
            for (float x = jaw->m_fBBox[0]; x <= jaw->m_fBBox[1]; x += 1.0f) {
                // The rays run straight down from height 100, which has to be above the whole jaw.
                const float start[3] = {x, y, 100.0f}, down[3] = {0, 0, -1};
                float hit[3];
                // Reset for each ray to tell a miss from a hit. After a miss t stays negative and
                // the condition stops there, so the unset hit point is not read.
                int t = -1;
                grid->IntersectRay(start, down, t, hit, nullptr);
                if (t >= 0 && hit[2] > top[2]) {
                    // Triangle and point are updated together, since the pick needs them to belong
                    // to the same hit.
                    triangle = t;
                    std::copy(hit, hit + 3, top);
                }
            }
        const float centre[3] = {0.5f * (jaw->m_fBBox[0] + jaw->m_fBBox[1]), 0.5f * (jaw->m_fBBox[2] + jaw->m_fBBox[3]),
                                 top[2]};
        view->ZoomToRegion(centre, top, 70.0f);
        doc->UpdateAllViews(1);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed early, and then there may be no program to restore.
        if (running && running->app)
            running->app->SetProgramFolder(savedFolder);
        CubeProgram::TearDown();
    }
    template <class W>
    W* Control(QWidget* panel, int id)
    {
        // Null when the panel has no child with this id and type, so a control of the wrong class
        // counts as missing.
        return panel->findChild<W*>(ControlName(id));
    }
    CORVAInteractionElement* Current() const { return view->GetInteractionElement(); }

    std::filesystem::path savedFolder;
    CObjTriMesh* jaw = nullptr;
    float top[3] = {0, 0, 0};
    // Stays -1 until a ray has met the jaw.
    int triangle = -1;
};

TEST_F(CastLibToothInTheProgram, AToothIsPlacedTurnedAndStretchedOnTheJawThroughItsPanelAndTheView)
{
    using Tool = CCastLibToothDlg;
    auto* tool = new Tool;
    tool->SetObjectList({jaw});
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    QPointer<QWidget> panel = OpenPanel("dlg_500");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Library Tooth");
    auto* library = Control<QComboBox>(panel, Tool::IdLibrary);
    auto* tooth = Control<QComboBox>(panel, Tool::IdTooth);
    auto* thickness = Control<QLineEdit>(panel, Tool::IdThickness);
    auto* solid = Control<QCheckBox>(panel, Tool::IdSolid);
    auto* free = Control<QRadioButton>(panel, Tool::IdAxisFree);
    auto* axisZ = Control<QRadioButton>(panel, Tool::IdAxisZ);
    auto* ok = Control<QAbstractButton>(panel, Tool::IDOK);
    auto* cancel = Control<QAbstractButton>(panel, Tool::IDCANCEL);
    // The converted pointers keep a null as null, so one loop covers controls of different
    // classes.
    for (QWidget* w : std::vector<QWidget*>{library, tooth, thickness, solid, free, axisZ, ok, cancel})
        ASSERT_NE(w, nullptr);
    EXPECT_EQ(library->count(), 1);
    EXPECT_EQ(tooth->count(), 28);
    EXPECT_EQ(tooth->itemText(27), "47");
    EXPECT_EQ(thickness->text(), "0.500");
    EXPECT_TRUE(free->isChecked());
    EXPECT_FALSE(ok->isEnabled());
    // A solid tooth needs no wall thickness, so the field is disabled. The second click goes back
    // to the hollow tooth, with which the test continues.
    solid->click();
    EXPECT_FALSE(thickness->isEnabled());
    solid->click();
    EXPECT_TRUE(thickness->isEnabled());

    // The pick goes straight to the tool with the triangle and point found in SetUp, so it does
    // not depend on where the camera puts that point on the screen.
    tool->OnObjectPicked(jaw, -1, triangle, top, MouseKeyLeft);
    CObjTriMesh* placed = tool->Tooth();
    ASSERT_NE(placed, nullptr);
    ASSERT_GT(placed->GetNumTriangles(), 0);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(view->GetInteractionMode(), 5);

    // A left drag in the view turns the tooth (Free: about a screen axis).
    const float z0[3] = {tool->FrameZ()[0], tool->FrameZ()[1], tool->FrameZ()[2]};
    const QPoint at(view->width() / 2, view->height() / 2);
    orvena::test::SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Eight moves of 8 pixels add up to 64, where the button is released. A move names no changed
    // button but reports the left one as held.
    for (int i = 1; i <= 8; ++i)
        orvena::test::SendMouse(view, QEvent::MouseMove, at + QPoint(8 * i, 0), Qt::NoButton, Qt::LeftButton);
    orvena::test::SendMouse(view, QEvent::MouseButtonRelease, at + QPoint(64, 0), Qt::LeftButton, Qt::NoButton);
    // For axes of unit length this is the cosine of the angle between old and new Z. Below 0.999
    // means that the tooth turned by more than about 2.6 degrees.
    const float dot = z0[0] * tool->FrameZ()[0] + z0[1] * tool->FrameZ()[1] + z0[2] * tool->FrameZ()[2];
    EXPECT_LT(dot, 0.999f) << "the drag turned the tooth";
    // Z checked through the panel: the wheel stretches along the tooth's Z.
    axisZ->click();
    EXPECT_EQ(tool->CheckedAxis(), Tool::AxisZ);
    // The extent along the document's Z. The tooth's own Z has been tilted by the drag, so the two
    // directions differ, and the test asks only that the extent changes, not by how much.
    const float zSpan = placed->m_fBBox[5] - placed->m_fBBox[4];
    // 120 is one notch of an ordinary mouse wheel.
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_NE(placed->m_fBBox[5] - placed->m_fBBox[4], zSpan);
    tooth->setCurrentIndex(3);
    // Selecting an entry from code does not emit activated, so the signal is sent by hand as if a
    // person had chosen it.
    emit tooth->activated(3);
    EXPECT_EQ(tool->ToothIndex(), 3);
    doc->UpdateAllViews(1);
    orvena::test::Settle(100);
    orvena::test::ShootScreen("cast-library-tooth-on-jaw", frame);

    cancel->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    // Looked up by name in the document, because neither the tool nor the placed mesh may be used
    // after Cancel.
    EXPECT_EQ(doc->GetObjects().FindByName(Tool::ElementName), nullptr);
}

TEST_F(CastLibToothInTheProgram, TheRetentionPanelByIdPlacesAndChangesTheElementAndCancelLeavesNothing)
{
    using Tool = CCastRetentionDlg;
    auto* tool = new Tool;
    tool->SetObjectList({jaw});
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    QPointer<QWidget> panel = OpenPanel("dlg_501");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Retention");
    auto* library = Control<QComboBox>(panel, Tool::IdLibrary);
    auto* element = Control<QComboBox>(panel, Tool::IdRetention);
    auto* ok = Control<QAbstractButton>(panel, Tool::IDOK);
    auto* cancel = Control<QAbstractButton>(panel, Tool::IDCANCEL);
    for (QWidget* w : std::vector<QWidget*>{library, element, ok, cancel})
        ASSERT_NE(w, nullptr);
    EXPECT_EQ(library->itemText(0), "Vexolan");
    // Fatal on a wrong count, because entry 2 is read and selected below.
    ASSERT_EQ(element->count(), 3);
    EXPECT_EQ(element->itemText(2), "Rings");
    EXPECT_FALSE(ok->isEnabled());
    // The same pick as for the tooth; placing the element is what enables OK.
    tool->OnObjectPicked(jaw, -1, triangle, top, MouseKeyLeft);
    EXPECT_TRUE(ok->isEnabled());
    element->setCurrentIndex(2);
    emit element->activated(2);
    EXPECT_EQ(tool->ElementIndex(), 2);
    // The element chosen from the list must again have a mesh after the change.
    EXPECT_GT(tool->Element()->GetNumTriangles(), 0);
    orvena::test::ShootScreen("cast-retention-on-jaw", frame);
    cancel->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    EXPECT_EQ(doc->GetObjects().FindByName(Tool::ElementName), nullptr);
}

}   // namespace
