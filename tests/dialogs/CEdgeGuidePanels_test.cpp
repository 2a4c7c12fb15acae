// The panels of the guided edge tools (on the edge-analysis kernel) and the
// wall-thickness tool under Xvfb: each tool shows its template with the document's objects listed,
// and a click on the panel reaches the tool.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <memory>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "registration/features/CDetectTheoEdgeDlg.h"
#include "registration/features/CIntersectObjDlg.h"
#include "registration/features/CRadBoundDlg.h"
#include "registration/features/CWallThicknessDlg.h"
#include "registration/features/CurvatureWallThickness.h"
#include "registration/features/WallThickness.h"
#include "support/ThicknessShells.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::ui::ControlName;

// Each test opens one tool over a document that already holds a point cloud, then checks the
// panel's widgets and what the tool does. Show creates the tool and shows its window, and hands
// back the panel as a plain widget, whose controls the tests look up by control id. Clicks go to
// the panel, and the result is read from the tool, from the view or from another control. The
// tests end by cancelling the tool and letting events settle, and they do not touch the tool after
// the cancel.
class EdgeGuidePanels : public ::testing::Test {
protected:
    EdgeGuidePanels()
    {
        // Four points on the x axis at 0, 1, 2 and 3, so neighbouring points are 1 apart. The
        // radius panel needs such a cloud to get a spacing above zero.
        auto* cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < 4; ++i)
            cloud->AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
        // Computed after the last point is in, so that the box covers the whole row.
        cloud->ComputeBoundingBox();
        cloud->SetName("Scan");
        tools.doc.AddObject(nullptr, cloud, 0);
    }

    // The tool comes back through the reference and the panel as the return value, so a test can
    // drive both. The result is null when the tool has no window or its window is of another
    // class, which is why the callers assert on it before they look up controls.
    template <typename Tool>
    QWidget* Show(Tool*& tool)
    {
        tool = new Tool;
        tool->Create(Tool::IDD);
        tool->ShowWindow();
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }

    // Constructed before the constructor's body runs, which already adds the cloud to its
    // document. Each test gets a fresh fixture and so a fresh document.
    orvena::test::PanelDocument tools;
};

TEST_F(EdgeGuidePanels, TheoreticalEdgePanelStartsTheGuidePicking)
{
    CDetectTheoEdgeDlg* tool = nullptr;
    QWidget* panel = Show(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Detect Theoretical Edge"));
    // One entry stands for the one cloud that the fixture added.
    EXPECT_EQ(panel->findChild<QComboBox*>(ControlName(CDetectTheoEdgeDlg::IDC_OBJECT))->count(), 1);
    EXPECT_FALSE(panel->findChild<QAbstractButton*>(ControlName(CDetectTheoEdgeDlg::IDC_COMPUTE))->isEnabled());
    EXPECT_FALSE(panel->findChild<QAbstractButton*>(ControlName(CDetectTheoEdgeDlg::IDC_POLYGON))->isEnabled());
    // click() runs the connected handlers before it returns, so the view's mode can be read on the
    // next line.
    panel->findChild<QAbstractButton*>(ControlName(CDetectTheoEdgeDlg::IDC_PICK))->click();
    EXPECT_EQ(tools.view.GetInteractionMode(), CGuideCurveDlg::GuidePickMode);
    tool->OnCancel();
    orvena::test::Settle();
}

TEST_F(EdgeGuidePanels, SmoothEdgePanelShowsTheCalculationRadius)
{
    CRadBoundDlg* tool = nullptr;
    QWidget* panel = Show(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Detect Smooth Edges"));
    // The expected text is built from the tool's own spacing with the factor 7, so the test does
    // not fix the spacing itself. A spacing of 1 would have to show as 7 with six decimals.
    EXPECT_EQ(panel->findChild<QLineEdit*>(ControlName(CRadBoundDlg::IDC_RADIUS))->text(),
              QString::fromStdString(NumericLocale::Format("%f", 7.0 * tool->GetSpacing())));
    // With a spacing of zero the text check above could pass on a radius of zero, so the spacing
    // is checked as well.
    EXPECT_GT(tool->GetSpacing(), 0.0);
    EXPECT_TRUE(panel->findChild<QAbstractButton*>(ControlName(CRadBoundDlg::IDC_PICK_START))->isEnabled());
    EXPECT_FALSE(panel->findChild<QAbstractButton*>(ControlName(CRadBoundDlg::IDC_CALCULATE))->isEnabled());
    tool->OnCancel();
    orvena::test::Settle();
}

TEST_F(EdgeGuidePanels, MultipleSectionsPanelKeepsTheSectionControlsOffUntilAGuide)
{
    CIntersectObjDlg* tool = nullptr;
    QWidget* panel = Show(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Multiple Cross Sections"));
    EXPECT_TRUE(panel->findChild<QAbstractButton*>(ControlName(CIntersectObjDlg::IDC_PICK))->isEnabled());
    EXPECT_FALSE(panel->findChild<QSlider*>(ControlName(CIntersectObjDlg::IDC_SECTIONS_SLIDER))->isEnabled());
    tool->OnCancel();
    orvena::test::Settle();
}

// The panel on the installed calculator of the curvature library, over the
// shell of 1.5 mm walls.
TEST_F(EdgeGuidePanels, WallThicknessPanelCalculatesFromItsButton)
{
    // Setting a factory returns the one that was set before. It is kept here and put back on the
    // last line, because the factory outlives this test.
    const auto previousCalc = orvena::registration::SetWallThicknessFactory({});
    orvena::registration::InstallCurvatureWallThickness();
    // Added before the tool is opened. The document now holds two objects, yet the list below must
    // show a single entry, so the tool does not list both.
    tools.doc.AddObject(nullptr, orvena::test::NewThicknessShellCloud(orvena::test::ShellThinWall), 0);

    CWallThicknessDlg* tool = nullptr;
    QWidget* panel = Show(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Analyse Wallthickness"));
    EXPECT_EQ(panel->findChild<QComboBox*>(ControlName(CWallThicknessDlg::IDC_OBJECT))->count(), 1);
    EXPECT_EQ(panel->findChild<QLineEdit*>(ControlName(CWallThicknessDlg::IDC_THRESHOLD))->text(),
              QStringLiteral("10"));
    panel->findChild<QAbstractButton*>(ControlName(CWallThicknessDlg::IDC_CALCULATE))->click();
    // Read straight after the click, so the calculation has to be finished by the time the
    // button's handler returns.
    EXPECT_EQ(tool->GetState(), 2);
    EXPECT_TRUE(panel->findChild<QSlider*>(ControlName(CWallThicknessDlg::IDC_MAX_SLIDER))->isEnabled());
    // Both faces of every wall, measured from 0.001 mm inside.
    const QString info = panel->findChild<QLabel*>(ControlName(CWallThicknessDlg::IDC_INFO))->text();
    // 1.5 mm less the 0.001 mm offset gives 1.499. Only the leading digits are compared, which
    // leaves room for rounding in the later ones, and the thinnest and thickest values agree
    // because the walls are equally thick.
    EXPECT_TRUE(info.startsWith(QStringLiteral("Thinnest Wall: 1.499"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("   Thickest Wall: 1.499"))) << info.toStdString();
    tool->OnCancel();
    orvena::test::Settle();
    orvena::registration::SetWallThicknessFactory(previousCalc);
}

}   // namespace
