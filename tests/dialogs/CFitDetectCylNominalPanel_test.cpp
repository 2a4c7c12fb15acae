// The nominal cylinder tool's panel under Xvfb: the slider drives the
// threshold and its value field, and Cancel ends the tool.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "platform_qt/DialogBase.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CFitDetectCylNominalDlg;
using orvena::test::Find;

// Opens the tool on two points and a nominal cylinder, then moves the panel's slider and checks
// that the tool's position, the value field and the threshold test follow it. The points lie at
// different distances from the cylinder, so one slider position can separate them. The test also
// watches the view, where the cloud is hidden while the tool runs and released on Cancel, and
// waits at the end for the panel to be destroyed.
TEST(NominalPanel, TheSliderSetsTheThresholdAndCancelEndsTheTool)
{
    orvena::test::PanelDocument tools;
    auto* cloud = new CObjPointCloud(0, 1);
    // At 1.5 and 1.25 from the z axis, the points lie 0.5 and 0.25 outside the nominal cylinder of
    // radius 1 set up below.
    cloud->AddNewPoint(1.5f, 0.0f, 5.0f);
    cloud->AddNewPoint(1.25f, 0.0f, 6.0f);
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    // Lives on the stack and is not added to the document. The tool receives its address, so it is
    // declared ahead of the tool and stays in place until the test ends.
    CObjCylinder nominal(0);
    nominal.SetBaseCenter(0.0f, 0.0f, 0.0f);
    nominal.SetTopCenter(0.0f, 0.0f, 10.0f);
    nominal.SetRadius(1.0f);

    auto* tool = new Tool;
    // The cloud and the cylinder are handed over before Create, so the tool has its input when the
    // panel is built.
    tool->SetObjectList({cloud});
    tool->SetNominalCylinders({&nominal});
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QPointer<CToolPanel> panel = window->Panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Detect Cylinder Using Nominal Cylinder");
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_SEARCH_RADIUS)->text().toStdString(), "3.5");
    auto* slider = Find<QSlider>(panel, Tool::IDC_SLIDER);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    // Set from code, yet it still emits the slider's change signal, which carries the value to the
    // tool and the field.
    slider->setValue(60);
    EXPECT_EQ(tool->GetSliderPosition(), 60);
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_VALUE)->text().toStdString(), "60");
    // Position 60 has to put the threshold between the two points: index 0, the farther one, falls
    // outside and index 1 inside.
    EXPECT_FALSE(tool->IsWithinThreshold(0));
    EXPECT_TRUE(tool->IsWithinThreshold(1));
    EXPECT_EQ(tools.views.views[0].GetHiddenObject(), cloud->GetId());
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // -1 means that no object is hidden, so Cancel has given the cloud back to the view.
    EXPECT_EQ(tools.views.views[0].GetHiddenObject(), -1);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
