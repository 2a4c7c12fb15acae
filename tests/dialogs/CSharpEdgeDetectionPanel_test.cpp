// The sharp-edge tools' panels under Xvfb: the tool opened by "Sharp edges"
// (32971) shows template 281 with its defaults, and "Calculate Curvatures"
// on the panel runs the installed detector and enables the segmentation;
// the kernel's tool shows 144.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <cstddef>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "platform_qt/DialogBase.h"
#include "registration/features/CORVAFeatureDetection.h"
#include "registration/features/CSharpEdgeDetectionDlg.h"
#include "registration/features/CSharpEdgesDlg.h"
#include "registration/features/CurvatureSharpEdgeDetector.h"
#include "registration/features/SharpEdgeDetector.h"
#include "registration/features/SharpEdgeTools.h"
#include "support/SharpBoxCloud.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::ui::ControlName;
using Tool = CSharpEdgeDetectionDlg;

TEST(SharpEdgeDetectionPanel, TheCommandShowsThePanelAndCalculateEnablesTheSegmentation)
{
    orvena::test::PanelDocument tools;
    orvena::test::SharpBox box;
    box.size[0] = 4.0f;
    box.size[1] = 3.0f;
    box.size[2] = 2.0f;
    CObjPointCloud* cloud = orvena::test::MakeSharpBoxCloud(box);
    tools.doc.AddObject(nullptr, cloud, 0);
    orvena::registration::RegisterSharpEdgeTools();
    const auto previous = orvena::registration::SetSharpEdgeDetectorFactory({});
    orvena::registration::InstallCurvatureSharpEdgeDetector();

    tools.doc.m_Selection1 = {cloud};
    tools.doc.m_nCommandId = orvena::document::cmd::SharpEdges;
    EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    auto* tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Detect Sharp Edges"));
    auto* radius = panel->findChild<QLineEdit*>(ControlName(Tool::IDC_PLANE_RADIUS));
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->text(), QStringLiteral("4.5"));
    auto* pre = panel->findChild<QSlider*>(ControlName(Tool::IDC_PRE_SLIDER));
    ASSERT_NE(pre, nullptr);
    EXPECT_FALSE(pre->isEnabled());

    panel->findChild<QAbstractButton*>(ControlName(Tool::IDC_CALCULATE))->click();
    EXPECT_EQ(tool->BuildOverlay().points.size(), static_cast<size_t>(cloud->GetNumPoints()));
    EXPECT_TRUE(pre->isEnabled());
    EXPECT_EQ(pre->value(), 85);
    EXPECT_EQ(tool->GetStage(), 1);

    tool->OnCancel();
    orvena::test::Settle();   // the event loop deletes the ended tool
    orvena::registration::SetSharpEdgeDetectorFactory(previous);
    CORVAFeatureDetection::SetSharpEdgeTools({});
    CORVADispatcher::Unregister(orvena::document::cmd::SharpEdges);
}

// The kernel's tool shows template 144 with the indexed cloud in its list;
// without the kernel nothing loads, so the calculation stays disabled.
TEST(SharpEdgesPanel, TheToolListsTheIndexedCloud)
{
    orvena::test::PanelDocument tools;
    auto* cloud = new CObjPointCloud(0, 1);
    cloud->AddNewPoint(0.0f, 0.0f, 0.0f);
    cloud->ComputeBoundingBox();
    cloud->SetName("Scan");
    tools.doc.AddObject(nullptr, cloud, 0);
    orvena::registration::RegisterSharpEdgeTools();
    CORVAFeatureDetection().ShowSharpEdgesTool();
    auto* tool = dynamic_cast<CSharpEdgesDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    QWidget* panel = dynamic_cast<CQtToolWindow*>(tool->GetWindow())->Panel();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Detect sharp edges"));
    auto* combo = panel->findChild<QComboBox*>(ControlName(CSharpEdgesDlg::IDC_OBJECT));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 1);
    // The kernel takes the cloud: the calculation is offered at 3 x spacing.
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_TRUE(panel->findChild<QAbstractButton*>(ControlName(CSharpEdgesDlg::IDC_CALCULATE))->isEnabled());
    EXPECT_EQ(panel->findChild<QLineEdit*>(ControlName(CSharpEdgesDlg::IDC_RADIUS))->text(),
              QString::fromStdString(NumericLocale::Format("%f", 3.0 * tool->GetSpacing())));
    EXPECT_FALSE(panel->findChild<QAbstractButton*>(ControlName(CSharpEdgesDlg::IDC_TRACK))->isEnabled());
    tool->OnCancel();
    orvena::test::Settle();   // the event loop deletes the ended tool
    CORVAFeatureDetection::SetSharpEdgeTools({});
    CORVADispatcher::Unregister(orvena::document::cmd::SharpEdges);
}

}   // namespace
