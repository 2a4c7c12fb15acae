// The undercut display's panel under Xvfb, by control id: the point-size
// slider and field, the colour bar with its labels, "Ignore Below Prepline"
// and "Close".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "platform_qt/DialogBase.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "resources/DialogBitmaps.h"
#include "support/StumpShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CPLUndercutDlg;
using orvena::test::Find;

// The expected label values are worked out from the same points that go into the tool, then
// compared with what the panel shows as its controls are used.
TEST(PLUndercutPanel, TheControlsDriveTheDisplayAndCloseShowsTheStumpAgain)
{
    orvena::test::PanelDocument tools;
    auto* stump = new CObjPtCloud(orvena::test::MakeStumpCloud(orvena::test::StumpShape{}, 0.5f));
    tools.doc.AddObject(nullptr, stump, 0);
    // Above the shoulder (bit 0) the values rise to 0.8 with the height;
    // below it they are 2, counted only once the box is unchecked.
    std::vector<uint8_t> flags;
    // Both lists run parallel to the cloud's points, one entry per point in the same order.
    std::vector<float> values;
    for (const CORVAPt& p : stump->m_vPoints) {
        const bool above = p.z > orvena::test::StumpShape::ShoulderHeight;
        flags.push_back(above ? 1 : 0);
        // A point at the top height gets 0.8 and one at half that height 0.4. The 2 below the
        // shoulder is larger than either, so the greatest value tells whether those points are
        // counted.
        values.push_back(above ? 0.8f * p.z / orvena::test::StumpShape::TopHeight : 2.0f);
    }
    // The sampled points need not reach the top height exactly, so the greatest counted value is
    // taken from the data instead of assuming 0.8.
    float top = 0.0f;
    for (size_t i = 0; i < values.size(); ++i)
        if (flags[i])
            top = std::max(top, values[i]);

    auto* tool = new Tool;
    // The tool gets the document's own object, which it hides and shows again, along with a
    // separate copy of the cloud and an empty one.
    ASSERT_TRUE(tool->SetData(stump, CObjPtCloud(*stump), CObjPtCloud(), flags, values));
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QPointer<CToolPanel> panel = window->Panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->windowTitle().toStdString(), "Display Undercuts");
    EXPECT_EQ(stump->GetVisible(), 0);

    auto* slider = Find<QSlider>(panel, Tool::IDC_SLIDER);
    auto* field = Find<QLineEdit>(panel, Tool::IDC_POINT_SIZE);
    auto* ignore = Find<QCheckBox>(panel, Tool::IDC_IGNORE_BELOW);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(ignore, nullptr);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(field->text().toStdString(), "3");
    EXPECT_TRUE(ignore->isChecked());
    EXPECT_EQ(ignore->text().toStdString(), "Ignore Below Prepline");

    // The bar and its labels.
    auto* bar = panel->findChild<QLabel*>(QStringLiteral("bitmap_227"));
    // The bar is found by its object name, since it is not looked up through a control id like the
    // other widgets.
    ASSERT_NE(bar, nullptr);
    const QImage image = bar->pixmap().toImage();
    // With 244 columns the ends are x = 0 and x = 243; row 10 is the middle of the 21.
    ASSERT_EQ(image.size(), QSize(244, 21));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(243, 10), QColor(255, 0, 0));
    // The true centre lies between columns 121 and 122, so red and green may fall slightly short
    // of 255 here; hence the lower bound of 250.
    const QColor middle = image.pixelColor(122, 10);
    EXPECT_GE(middle.red(), 250);
    EXPECT_GE(middle.green(), 250);
    EXPECT_EQ(middle.blue(), 0);
    // An id without a bitmap yields a null image.
    EXPECT_TRUE(orvena::resources::DialogBitmap(1).isNull());
    // Looks the label up on each call, so it reads the current text. It does not check for null;
    // the loop below asserts that the labels exist before their texts are read.
    auto text = [&](int id) { return Find<QLabel>(panel, id)->text().toStdString(); };
    for (int id : {Tool::IDC_LABEL_0, Tool::IDC_LABEL_1, Tool::IDC_LABEL_2, Tool::IDC_LABEL_3, Tool::IDC_LABEL_4}) {
        ASSERT_NE(Find<QLabel>(panel, id), nullptr) << id;
        EXPECT_EQ(Find<QLabel>(panel, id)->font().family().toStdString(), "Arial");
        EXPECT_EQ(Find<QLabel>(panel, id)->font().pointSize(), 7);
    }
    EXPECT_EQ(text(Tool::IDC_LABEL_0), "0.0");
    // The scale ends at the greatest value that counts, written with four decimals.
    EXPECT_EQ(text(Tool::IDC_LABEL_4), NumericLocale::Format("%.4f", static_cast<double>(top)));

    // Unchecking brings in the points below the shoulder, so the end of the scale rises to 2 and
    // the middle label to half of that, 1.0000.
    ignore->click();
    EXPECT_EQ(tool->GetIgnoreBelow(), 0);
    EXPECT_EQ(text(Tool::IDC_LABEL_4), "2.0000");
    EXPECT_EQ(text(Tool::IDC_LABEL_2), "1.0000");
    EXPECT_EQ(text(Tool::IDC_LABEL_0), "0.0");

    slider->setValue(7);
    EXPECT_EQ(tool->GetPointSize(), 7);
    EXPECT_EQ(field->text().toStdString(), "7");

    // A size outside 1..10 is refused and the field shows the current one again.
    tools.services.ui.ExpectMessage(Tool::PointSizeMessage);
    field->setText(QStringLiteral("11"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(field->text().toStdString(), "7");
    field->setText(QStringLiteral("2"));
    // sendEvent does not take the event over, so the same object can be sent a second time.
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(tool->GetPointSize(), 2);
    EXPECT_EQ(slider->value(), 2);

    // The button captioned "Close" carries the id of OK.
    auto* close = Find<QAbstractButton>(panel, orvena::ui::IDOK);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text().toStdString(), "Close");
    close->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(stump->GetVisible(), 1);
    // The count is still 1: the stump is there and the display has left no object of its own
    // behind.
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
