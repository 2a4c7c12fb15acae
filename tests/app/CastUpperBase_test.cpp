// The upper base panel (template 496) and the occlusal rest panel (498) in
// the running program over the crowned jaw: their fields by control id,
// a plate built on the jaw with OK (shot), the rest's Cancel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <cmath>

#include "AppTestSupport.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "restorations/cast/CCastOKBaseDlg.h"
#include "restorations/cast/CCastOKBase_Fixtures.h"
#include "restorations/cast/CCastOccRestDlg.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;

// The start cube is only hidden, not removed, so it still counts in GetCount(). Tests therefore
// compare object counts with a value taken earlier rather than with a fixed number.
struct UpperBaseInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(2.0f);
        doc->GetObjects().GetFirst()->SetVisible(0);
        jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(150000));
        doc->AddObject(nullptr, jaw, 1);
        jaw->SetName("FixedModel");
        // The highest crown point; outlines around it.
        const CORVAPt& top = orvena::test::HighestPoint(*jaw);
        centre[0] = top.x;
        centre[1] = top.y;
        centre[2] = top.z;
        view->ZoomToRegion(centre, centre, 12.0f);
    }
    // A closed curve `name` of radius r around the top, as the curve tool leaves it.
    void AddOutline(const char* name, float r)
    {
        auto* curve = new CObjPtCloud(orvena::test::DropEllipse(*jaw, centre[0], centre[1], centre[2], r));
        doc->AddObject(nullptr, curve, 0);
        curve->SetName(name);
        // The tools get no pointer to the curve: the tests construct them without arguments and
        // pass nothing in. Name and status are all that mark it as their outline, so it has to be
        // in the document before the tool is created.
        curve->SetStatus("Defined");
    }
    // The cast goes to the common base, so one helper serves both tools. It gives null when no
    // interaction dialog is active, which is what the waits after OK and Cancel look for.
    CInteractionDlg* Current() const { return dynamic_cast<CInteractionDlg*>(view->GetInteractionElement()); }
    CObjTriMesh* jaw = nullptr;
    float centre[3] = {0.0f, 0.0f, 0.0f};
};

TEST_F(UpperBaseInTheProgram, ThePanelByControlIdAndAPlateOnTheJaw)
{
    using Tool = CCastOKBaseDlg;
    AddOutline(Tool::BorderName, 2.5f);
    auto* tool = new Tool;
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    ASSERT_EQ(Current(), tool);
    QPointer<QWidget> panel = OpenPanel("dlg_496");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Upper Base");
    auto* texture = panel->findChild<QComboBox*>(ControlName(Tool::IdTexture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->count(), 4);
    EXPECT_EQ(texture->itemText(1), "Base Fine");
    // The left side of the comparison below is a std::string, so the plain character pointers in
    // these pairs are compared by content and not by address. The number of decimals is part of
    // the expectation.
    for (const auto& [id, text] : {std::pair{Tool::IdThickness, "0.600"}, std::pair{Tool::IdEnhanceThickness, "0.300"},
                                   std::pair{Tool::IdEnhanceWidth, "10.000"}}) {
        auto* edit = panel->findChild<QLineEdit*>(ControlName(id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->text().toStdString(), text) << id;
    }
    for (int id : {Tool::IdSkeletonize, Tool::IdStartEnhancement, Tool::IdOk, Tool::IdCancel})
        EXPECT_NE(panel->findChild<QAbstractButton*>(ControlName(id)), nullptr) << id;

    // Setting the index from code emits the combo box's change signal as a user's choice does,
    // provided index 1 is not already current.
    texture->setCurrentIndex(1);
    panel->findChild<QAbstractButton*>(ControlName(Tool::IdOk))->click();
    // The tool may leave the view only after click() has returned, so the test polls instead of
    // checking once. The tool pointer is not used again from here on.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    auto* plate = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName(Tool::ElementName));
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->GetStatus(), "CastConst");
    EXPECT_GT(plate->GetNumTriangles(), 100);
    orvena::test::Settle(100);
    orvena::test::ShootScreen("cast-upper-base-on-jaw", view->window());
}

TEST_F(UpperBaseInTheProgram, TheRestPanelByControlIdAndCancel)
{
    using Tool = CCastOccRestDlg;
    AddOutline(Tool::BorderName, 1.5f);
    // Taken after the outline is added: cube, jaw and outline make 3, and Cancel must leave 2.
    const int before = doc->GetObjects().GetCount();
    auto* tool = new Tool;
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    ASSERT_EQ(Current(), tool);
    QPointer<QWidget> panel = OpenPanel("dlg_498");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Occlusal Rest");
    auto* thickness = panel->findChild<QLineEdit*>(ControlName(Tool::IdThickness));
    auto* offset = panel->findChild<QLineEdit*>(ControlName(Tool::IdOffset));
    ASSERT_NE(thickness, nullptr);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(thickness->text(), "0.600");
    EXPECT_EQ(offset->text(), "0.000");
    panel->findChild<QAbstractButton*>(ControlName(Tool::IdCancel))->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    EXPECT_EQ(doc->GetObjects().GetCount(), before - 1) << "the outline deleted";
    // The count alone could also drop because some other object went; looking up the name ties the
    // loss to the outline.
    EXPECT_EQ(doc->GetObjects().FindByName(Tool::BorderName), nullptr);
}

}   // namespace
