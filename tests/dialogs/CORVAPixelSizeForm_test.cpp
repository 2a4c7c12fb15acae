// The window of "Set Pixelsize" with the document's point-size command: the
// edit puts the current size back for 0, 11 and a letter, the slider and the
// edit follow each other, Cancel restores the sizes, and the window opens
// at the main window's right edge just above the view.

#include "dialogs/CORVAPixelSizeForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>

#include "DialogsTestSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAPixelSizeDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using D = CORVAPixelSizeDlg;
using Form = orvena::dialogs::CORVAPixelSizeForm;

// The callback does its work while ChooseObjectsPixelSize runs the form, then cancels it; the
// cloud's size is compared before, during and after.
TEST(CORVAPixelSizeForm, EditAndSliderFollowTheRulesAndCancelRestores)
{
    orvena::dialogs::RegisterPixelSizeForm();
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    QWidget view(&main);
    view.setGeometry(10, 40, 600, 500);
    main.show();
    orvena::ui::DialogBase::SetMainWindow(&main);
    orvena::ui::DialogBase::SetActiveViewLookup([&view] { return &view; });

    CORVADoc doc;
    auto* a = new CObjPtCloud;
    doc.AddObject(nullptr, a, 0);
    // This 3 is both the text that refused entries fall back to and the size Cancel has to bring
    // back.
    a->SetPointSize(3.0f);
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            auto* edit = d->Control<QLineEdit>(D::IDC_EDIT);
            auto* slider = d->Control<QSlider>(D::IDC_SLIDER);
            ASSERT_TRUE(edit && slider);
            EXPECT_EQ(d->windowTitle(), "Set Pixelsize");
            EXPECT_EQ(edit->text(), "3");
            EXPECT_EQ(slider->value(), 3);
            EXPECT_EQ(slider->minimum(), 1);
            EXPECT_EQ(slider->maximum(), 10);
            const QRect frame = d->frameGeometry();
            // x + width is the edge just past the frame, unlike right(). Without window decoration
            // the main window ends at 100 + 900 = 1000 and the form at 997.
            EXPECT_EQ(frame.x() + frame.width(), main.frameGeometry().x() + main.frameGeometry().width() - 3);
            EXPECT_EQ(frame.y(), view.mapToGlobal(QPoint(0, 0)).y() - 1);
            // 0 and 11 lie just outside the slider's 1..10, and x is no number. setText signals
            // the change at once, so the edit is back at "3" when the call returns.
            for (const char* typed : {"0", "11", "x"}) {
                edit->setText(typed);
                EXPECT_EQ(edit->text(), "3") << typed;
                EXPECT_EQ(a->GetPointSize(), 3.0f);
            }
            // An accepted entry reaches the cloud while the form is still open, with no OK needed.
            edit->setText("6");
            EXPECT_EQ(slider->value(), 6);
            EXPECT_EQ(a->GetPointSize(), 6.0f);
            slider->setValue(2);
            EXPECT_EQ(edit->text(), "2");
            EXPECT_EQ(a->GetPointSize(), 2.0f);
            // The cloud stands at 2 here, so finding 3 afterwards shows that Cancel undid the live
            // changes.
            d->Control<QAbstractButton>(orvena::ui::IDCANCEL)->click();
        },
        &seen);
    doc.ChooseObjectsPixelSize({a});
    EXPECT_TRUE(seen);
    EXPECT_EQ(a->GetPointSize(), 3.0f);
    // The lookup captures view by reference and main is a local too, so both registrations end
    // before these widgets do.
    orvena::ui::DialogBase::SetMainWindow(nullptr);
    orvena::ui::DialogBase::SetActiveViewLookup({});
}

}   // namespace
