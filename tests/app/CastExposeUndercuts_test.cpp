// The expose-undercuts tool's panel (template 503) in the running program,
// opened as the block-out code opens it: its two fields by control id, the
// radius clamped when its field loses the focus, and Cancel, which gives the
// document its blocked-out and work models back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

#include <string>

#include "AppTestSupport.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "restorations/cast/CCastExposeUCDlg.h"
#include "restorations/cast/CastLatheShapes.h"

namespace {

using orvena::test::OpenPanel;
using orvena::test::cast::MakeLathe;
using orvena::ui::ControlName;
using Tool = CCastExposeUCDlg;

// Opens the expose-undercuts tool on a pair of turned bodies and checks that Cancel undoes what
// opening it did to the document. The fixture adds both bodies, names them and keeps their
// pointers. The test hands them to the tool before Create, works the two fields by simulated loss
// of focus and then cancels. The object count taken at the start and the kept pointers are the
// measure for the restored state.
struct ExposeUndercutsInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(10.0f);
        // Each entry gives radius, height and points around the ring. The neck runs straight at
        // radius 3 from height 1 to 5.5, so this body has no groove.
        blocked = new CObjTriMesh(MakeLathe({{0.0f, 0.0f, 1},
                                             {5.0f, 0.0f, 48},
                                             {5.0f, 1.0f, 48},
                                             {3.0f, 1.0f, 48},
                                             {3.0f, 5.5f, 48},
                                             {0.0f, 5.5f, 1}}));
        // The same outline except for a groove: radius 1.5 from height 1 to 4, below an overhang
        // that goes back out to 3. The two bodies differ there by 3 - 1.5 = 1.5.
        work = new CObjTriMesh(MakeLathe({{0.0f, 0.0f, 1},
                                          {5.0f, 0.0f, 48},
                                          {5.0f, 1.0f, 48},
                                          {1.5f, 1.0f, 48},
                                          {1.5f, 4.0f, 48},
                                          {3.0f, 4.0f, 48},
                                          {3.0f, 5.5f, 48},
                                          {0.0f, 5.5f, 1}}));
        doc->AddObject(nullptr, blocked, 1);
        blocked->SetName("BlockedModel");
        doc->AddObject(nullptr, work, 1);
        work->SetName("WorkModel");
    }
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
    CObjTriMesh* blocked = nullptr;
    CObjTriMesh* work = nullptr;
};

// The fields are taken over when they lose the focus, so setting the text is not enough. The event
// is handled before sendEvent returns, which lets the caller compare the corrected text at once.
void LoseFocus(QLineEdit* edit, const char* text)
{
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

TEST_F(ExposeUndercutsInTheProgram, ThePanelShowsBothFieldsAndCancelRestoresTheModels)
{
    // Counted before the tool exists, so that objects it adds or takes out while open do not enter
    // the reference value.
    const int before = doc->GetObjects().GetCount();
    auto* tool = new Tool;
    tool->SetModels(blocked, work);
    ASSERT_TRUE(tool->Create(Tool::TemplateId));
    tool->ShowWindow();
    ASSERT_EQ(Current(), tool);
    QPointer<QWidget> panel = OpenPanel("dlg_503");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Expose Undercuts");
    auto* radius = panel->findChild<QLineEdit*>(ControlName(Tool::IdRadius));
    auto* depth = panel->findChild<QLineEdit*>(ControlName(Tool::IdDepth));
    ASSERT_NE(radius, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(radius->text(), "2.50");
    EXPECT_EQ(depth->text(), "0.50");
    // While the tool is open the name leads to the mesh it is modelling.
    EXPECT_EQ(doc->GetObjects().FindByName("BlockedModel"), tool->GetModelledMesh());

    LoseFocus(radius, "0.1");
    // 0.1 is below the smallest radius accepted here, so the field comes back with that limit.
    EXPECT_EQ(radius->text(), "0.44");
    LoseFocus(radius, "not a number");
    // Text that is no number keeps the last accepted value: 0.44 stays, and the initial 2.50 does
    // not return.
    EXPECT_EQ(radius->text(), "0.44");
    LoseFocus(depth, "1.25");
    EXPECT_FLOAT_EQ(tool->GetDepth(), 1.25f);
    orvena::test::ShootScreen("cast-expose-undercuts", panel);

    panel->findChild<QAbstractButton*>(ControlName(Tool::IdCancel))->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    EXPECT_EQ(doc->GetObjects().GetCount(), before);
    // The pointers are compared, so a copy under the same name would not pass for the restored
    // model.
    EXPECT_EQ(doc->GetObjects().FindByName("BlockedModel"), blocked);
    EXPECT_EQ(doc->GetObjects().FindByName("WorkModel"), work);
}

}   // namespace
