// The finish line tool's panel, template 499, under Xvfb, found by its
// control ids: the width and height fields with their start values, the
// angle slider's range, the adjust list and its label hidden until a line is
// defined, a refused width written back, the slider and the list reaching
// the tool, Enter kept from OK, and Cancel ending the tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <array>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CCastFinishLinePanel.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastFinishLineDlg.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::FocusOut;
using orvena::test::PanelOf;
using Tool = CCastFinishingEdgeDlg;

// Provides one flat block as the model on which the finish line is drawn.
class CastFinishLinePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::dialogs::RegisterCastFinishLinePanel();
        tools.view.LookDownZ(0.0f, 0.0f, 15.0f, 400, 400);
        tools.app.m_Settings.m_nStoreDimensions = 0;
        // These dimensions are shared between tools, so the reset is what guarantees the start
        // values 1.800 and 2.000.
        RememberedCastDimensions() = CastRememberedDimensions{};
        std::vector<float> xy;
        // Gives 31 grid values from -15 to 15, spaced 1 apart. Used for x and y with z from -4 to
        // 0, they put the top of the block at z = 0.
        for (int i = 0; i <= 30; ++i)
            xy.push_back(-15.0f + static_cast<float>(i));
        model = new CObjTriMesh(orvena::test::MakeGridBox(xy, xy, {-4.0f, 0.0f}));
        model->UpdateNormals();
        model->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, model, 0);
        model->SetName("WorkModel");
    }
    orvena::test::PanelDocument tools;
    CObjTriMesh* model = nullptr;
};

TEST_F(CastFinishLinePanel, ControlsByIdReachTheTool)
{
    auto* tool = new Tool;
    // The token tells whether the tool still exists without touching the tool itself. It has to be
    // taken while the tool is surely alive.
    const auto token = tool->LifeToken();
    tool->SetObjectList({model});
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->objectName(), "dlg_499");
    EXPECT_EQ(panel->windowTitle(), "Finish Line");
    auto* width = Find<QLineEdit>(panel, Tool::IdWidth);
    auto* height = Find<QLineEdit>(panel, Tool::IdHeight);
    auto* slider = Find<QSlider>(panel, Tool::IdAngle);
    auto* mode = Find<QComboBox>(panel, Tool::IdAdjustMode);
    auto* label = Find<QLabel>(panel, Tool::IdAdjustLabel);
    auto* define = Find<QPushButton>(panel, Tool::IdDefine);
    auto* ok = Find<QPushButton>(panel, Tool::IdOk);
    auto* cancel = Find<QPushButton>(panel, Tool::IdCancel);
    // Checks all the lookups in one place, so the lines below can use the pointers directly.
    for (QWidget* w : std::vector<QWidget*>{width, height, slider, mode, label, define, ok, cancel})
        ASSERT_NE(w, nullptr);
    EXPECT_EQ(width->text(), "1.800");
    EXPECT_EQ(height->text(), "2.000");
    EXPECT_EQ(slider->minimum(), -45);
    EXPECT_EQ(slider->maximum(), 45);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(mode->count(), 4);
    EXPECT_EQ(mode->currentIndex(), Tool::AdjustTotalSize);
    // Adjusting makes no sense before there is a line, so the list and its label are hidden and OK
    // is disabled, while "Define" is offered instead.
    EXPECT_FALSE(mode->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(define->isEnabled());
    EXPECT_FALSE(ok->isEnabled());

    // A line as the curve tool leaves it: "ContourLine", then its end report.
    auto* line = new CObjPtCloud;
    // Lays 33 points along the top of the block, from x = -8 to 8, with normals pointing up. A
    // step of 0.5 is exact in binary, so the loop does reach x = 8.
    for (float x = -8.0f; x <= 8.0f; x += 0.5f) {
        const std::array<float, 3> p{x, 0.0f, 0.0f}, n{0.0f, 0.0f, 1.0f};
        line->AddPoint(CORVAPt::At(p.data(), 0, n.data()));
    }
    tools.doc.AddObject(nullptr, line, 0);
    // The end report below carries just a type and a result, not the line itself. The line must
    // therefore be in the document under its name before the report is sent.
    line->SetName("ContourLine");
    tool->OnChildToolEnded(Tool::ContourCurveType, 1);
    // Stops here if no finish line mesh was built, because the checks that follow assume a defined
    // line.
    ASSERT_GT(tool->finishLine->GetNumTriangles(), 0);
    EXPECT_TRUE(mode->isVisible());
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(define->isVisible());
    EXPECT_TRUE(ok->isEnabled());

    // 12 is refused and the width returns to its three-decimal start text; 2.4 is then taken by
    // the same way of leaving the field.
    width->setText("12");
    FocusOut(width);
    EXPECT_EQ(width->text(), "1.800");
    width->setText("2.4");
    FocusOut(width);
    EXPECT_FLOAT_EQ(tool->width, 2.4f);
    // The slider's position is the angle itself, negative values included, without an offset.
    slider->setValue(-20);
    EXPECT_EQ(tool->angle, -20);
    mode->setCurrentIndex(Tool::AdjustAngle);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand here.
    emit mode->activated(Tool::AdjustAngle);
    EXPECT_EQ(tool->adjustMode, Tool::AdjustAngle);

    // Enter steps the antagonist's display and never reaches OK.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the field that would have the focus while typing, where a dialog's default
    // button would normally react to it.
    QCoreApplication::sendEvent(width, &enter);
    // If Enter had reached OK, the tool would have ended and the token expired.
    EXPECT_FALSE(token.expired());

    cancel->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return tools.views.Current() == nullptr; }));
    // The mesh was built while the tool ran, so its absence shows that Cancel leaves no finish
    // line behind.
    EXPECT_EQ(tools.doc.GetObjects().FindByName("Finish Line"), nullptr);
    orvena::test::WaitFor([&] { return panel.isNull(); });
}

}   // namespace
