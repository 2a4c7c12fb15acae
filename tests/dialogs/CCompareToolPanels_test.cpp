// The compare tools' panels under Xvfb: every control the tools address by
// id, the collapsed and expanded parts, typed fields reporting on focus
// loss, the sliders, and Enter leaving the tool open while Escape ends it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include "DialogsTestSupport.h"
#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CComparePointSTLDlg.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "platform_qt/DialogBase.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;

// Opens two compare tools on the same small scene, a plane and a scan of three points, and works
// their panels with synthetic events. The helpers find widgets by control id and send focus and
// key events directly, so no test depends on which window really has the focus. Values go both
// ways: a field, list or slider changes the tool, and the tool writes its result back into the
// texts. Whether a tool is still running is read from the current element of the view list, which
// is null once it has ended.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel->findChild<W*>(ControlName(id));
}

// Gives null when the tool has no window or one of another kind, so callers assert the result. The
// guarded pointer turns null by itself when the panel is destroyed.
QPointer<CToolPanel> PanelOf(CInteractionDlg* tool)
{
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    return window ? window->Panel() : nullptr;
}

// sendEvent delivers at once, so the tool has reacted by the time this returns.
void FocusOut(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// The plane's normal points along z, so the scan heights 0.4, -0.2 and 0.1 act as the deviations.
// The largest, 0.4, comes back as the start value "0.4000" of the display range.
struct ComparePanels : ::testing::Test {
    void SetUp() override
    {
        plane = new CObjPlane(0);
        plane->SetNormal(0.0f, 0.0f, 1.0f);
        plane->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, plane, 1);
        scan = new CObjPtCloud;
        for (const float z : {0.4f, -0.2f, 0.1f}) {
            CORVAPt p;
            p.z = z;
            scan->AddPoint(p);
        }
        scan->ComputeBoundingBox();
        scan->SetName("Scan");
        tools.doc.AddObject(nullptr, scan, 1);
    }
    orvena::test::PanelDocument tools;
    CObjPlane* plane = nullptr;
    CObjPtCloud* scan = nullptr;
};

TEST_F(ComparePanels, CompareWithNominalPanelCarriesItsControlsAndKeepsOpenOnEnter)
{
    using Tool = CCompareNewDlg;
    auto* tool = new Tool;
    // Both lists are filled before Create, because the start range is worked out from them.
    tool->SetNominalList({plane});
    tool->SetObjectList({scan});
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Compare With Nominal");
    for (int id : {Tool::IDC_DISPLAY_RANGE, Tool::IDC_TOLERANCE, Tool::IDC_SEGMENTS})
        ASSERT_NE(Find<QLineEdit>(panel, id), nullptr) << id;
    for (int id : {Tool::IDC_SHOW_OUT_OF_RANGE, Tool::IDC_SHADING, Tool::IDC_HIDE_NOMINAL, Tool::IDC_HIDDEN_LINE})
        ASSERT_NE(Find<QCheckBox>(panel, id), nullptr) << id;
    for (int id : {Tool::IDC_MORE, Tool::IDC_REPORT})
        ASSERT_NE(Find<QAbstractButton>(panel, id), nullptr) << id;
    auto* sizes = Find<QComboBox>(panel, Tool::IDC_POINT_SIZE);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->count(), 9);
    EXPECT_EQ(sizes->currentText().toStdString(), "4");
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_DISPLAY_RANGE)->text().toStdString(), "0.4000");

    // Collapsed: the advanced part is not shown; "More >>" shows it.
    auto* shading = Find<QCheckBox>(panel, Tool::IDC_SHADING);
    EXPECT_FALSE(shading->isVisible());
    // The height is taken before the click, as the expanded panel is judged against it.
    const int collapsed = panel->height();
    Find<QAbstractButton>(panel, Tool::IDC_MORE)->click();
    EXPECT_TRUE(shading->isVisible());
    EXPECT_TRUE(shading->isEnabled());
    EXPECT_GT(panel->height(), collapsed);
    EXPECT_EQ(Find<QAbstractButton>(panel, Tool::IDC_MORE)->text().toStdString(), "<< Less");

    // A typed field reports when it loses the focus.
    auto* segments = Find<QLineEdit>(panel, Tool::IDC_SEGMENTS);
    segments->setText("7");
    FocusOut(segments);
    EXPECT_EQ(tool->GetSegmentCount(), 7);
    // setCurrentIndex changes the shown entry but does not emit activated, which Qt keeps for a
    // choice by the user, so the signal is emitted by hand. Index 8 is the last of the nine
    // entries and stands for size 9.
    sizes->setCurrentIndex(8);
    emit sizes->activated(8);
    EXPECT_EQ(tool->GetPointSize(), 9);

    PressKey(panel, Qt::Key_Return);
    // Asserted again after Return: if the key had closed the panel, the guarded pointer would be
    // null and the next line would crash.
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(tools.views.Current(), tool);
    PressKey(panel, Qt::Key_Escape);
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Ending the tool must leave the scan visible in the document.
    EXPECT_EQ(scan->GetVisible(), 1);
    orvena::test::Settle();
}

TEST_F(ComparePanels, ScannerDataPanelSlidersMoveThePlotRangeAndThePointSize)
{
    using Tool = CComparePointSTLDlg;
    auto* tool = new Tool;
    tool->SetParameters(1, 1.0f, 4, 0);
    tool->SetNominalList({plane});
    tool->SetObjectList({scan});
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    for (int id : {Tool::IDC_PLOT_RANGE, Tool::IDC_POINT_SIZE, Tool::IDC_MAX_PLOT_RANGE, Tool::IDC_TOLERANCE})
        ASSERT_NE(Find<QLineEdit>(panel, id), nullptr) << id;
    auto* range = Find<QSlider>(panel, Tool::IDC_PLOT_RANGE_SLIDER);
    auto* size = Find<QSlider>(panel, Tool::IDC_RESOLUTION_SLIDER);
    ASSERT_NE(range, nullptr);
    ASSERT_NE(size, nullptr);
    // The slider is a percentage of the largest range and starts at the full 100. Moved to 50, it
    // gives 0.5 * 0.4 = 0.2, shown as "0.2000".
    EXPECT_EQ(range->value(), 100);
    EXPECT_EQ(size->minimum(), 1);
    EXPECT_EQ(size->maximum(), 10);
    range->setValue(50);
    EXPECT_FLOAT_EQ(tool->GetPlotRange(), 0.2f);
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_PLOT_RANGE)->text().toStdString(), "0.2000");
    // This slider carries the point size itself, from 1 to 10, so 6 arrives unchanged in the tool
    // and in the field.
    size->setValue(6);
    EXPECT_EQ(tool->GetPointSize(), 6);
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_POINT_SIZE)->text().toStdString(), "6");
    // No measured mesh: "Shading" stays disabled when expanded.
    Find<QAbstractButton>(panel, Tool::IDC_MORE)->click();
    // The tolerance field shows that the part really is expanded, so the disabled check box below
    // is not just a result of the collapsed state.
    EXPECT_TRUE(Find<QLineEdit>(panel, Tool::IDC_TOLERANCE)->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(panel, Tool::IDC_TOLERANCE)->isVisible());
    EXPECT_FALSE(Find<QCheckBox>(panel, Tool::IDC_SHADING)->isEnabled());
    PressKey(panel, Qt::Key_Return);
    EXPECT_EQ(tools.views.Current(), tool);
    // The tool is ended by destroying its window, without Escape or Cancel; the view list has to
    // let go of it this way too.
    tool->DestroyWindow();
    EXPECT_EQ(tools.views.Current(), nullptr);
    orvena::test::Settle();
}

}   // namespace
