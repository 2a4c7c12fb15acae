// The windows of the Rotate and Translate dialogs: spins step the dialog's
// values and the edits show them, the preview follows, and OK hands back
// what the edits hold.

#include "dialogs/CEditTransformForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"
#include "pointcloud/CEditTransformDlgs.h"

namespace {

using orvena::ui::ControlName;

// Operates the Translate and Rotate windows from a callback that runs during DoModal, then reads
// the model's members. Moving a spin box changes the dialog's value and the form writes it into
// the matching edit, while other edits are typed directly. OK takes over the contents of the edits
// from either source. The fixture lays the Qt services over the scripted ones of the panel
// document, and the preview is observed through the markers of the view that PreviewView picks.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

struct TransformFormTest : ::testing::Test {
    TransformFormTest() { orvena::dialogs::RegisterEditTransformForms(); }
    // Prefers the active view of the document's view set and falls back to the panel's own view
    // when there is no set or no active view. It is evaluated afresh on each call, so the view is
    // looked up both while the window is open and after it has closed.
    CORVAView* PreviewView()
    {
        CORVAViewSet* views = panel.doc.GetViewSet();
        CORVAView* active = views ? views->GetActiveView() : nullptr;
        return active ? active : &panel.view;
    }

    orvena::test::PanelDocument panel;   // its scripted services first, the Qt windows over them
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

TEST_F(TransformFormTest, TranslateSpinsStepByTheExtentAndOkReturnsTheVector)
{
    NumericLocale::Scope english(NumericLocale::English);
    auto rod = std::make_unique<CObjPointCloud>(0, 1);   // 50 mm along x
    rod->AddNewPoint(0, 0, 0);
    rod->AddNewPoint(50, 0, 0);
    rod->ComputeBoundingBox();
    // The dialog gets the address of this vector, not a copy, and the vector holds a bare pointer
    // to the rod. Both are declared before the dialog and so outlive it.
    const std::vector<CORVAObject*> objects = {rod.get()};
    CEditTranslateDlg d;
    d.m_pObjects = &objects;
    bool seen = false;
    size_t markers = 0;
    orvena::test::WhenFormOpens<orvena::dialogs::CEditTransformForm>(
        [&](QWidget* f) {
            EXPECT_EQ(f->windowTitle(), "Translate");
            EXPECT_EQ(Find<QLineEdit>(f, CEditTranslateDlg::VectorEdit[0])->text(), "0.000000");
            // One step of the spin has to move the value by 0.5, a hundredth of the rod's 50 mm
            // extent.
            Find<QSpinBox>(f, CEditTranslateDlg::VectorSpin[0])->setValue(1);
            // The form rewrites the edit with three decimals after a step, while the untouched
            // start value above has six.
            EXPECT_EQ(Find<QLineEdit>(f, CEditTranslateDlg::VectorEdit[0])->text(), "0.500");
            // Counted while the window is still open, because the markers are gone once it has
            // closed. The two expected markers are checked after DoModal.
            markers = PreviewView()->GetMarkerPoints().size();
            // Typed without using the spin, to show that OK reads the edit itself.
            Find<QLineEdit>(f, CEditTranslateDlg::VectorEdit[2])->setText("-2");
            Find<QCheckBox>(f, CEditPreviewDlg::KeepOldDataCheck)->setChecked(true);
            Find<QAbstractButton>(f, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(d.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(markers, 2u);
    // Exact comparison works here because 0.5 and -2 have exact float representations.
    EXPECT_EQ(d.m_fValue[0], 0.5f);
    EXPECT_EQ(d.m_fValue[2], -2.0f);
    EXPECT_EQ(d.m_nKeepOldData, 1);
    EXPECT_TRUE(PreviewView()->GetMarkerPoints().empty());   // the markers went with the window
}

TEST_F(TransformFormTest, RotateAngleSpinWrapsBelowZero)
{
    NumericLocale::Scope english(NumericLocale::English);
    // An empty list instead of a null pointer: the dialog has to open and accept with nothing to
    // rotate.
    const std::vector<CORVAObject*> none;
    CEditRotateDlg d;
    d.m_pObjects = &none;
    bool seen = false;
    orvena::test::WhenFormOpens<orvena::dialogs::CEditTransformForm>(
        [&](QWidget* f) {
            EXPECT_EQ(f->windowTitle(), "Rotate");
            EXPECT_TRUE(Find<QCheckBox>(f, CEditPreviewDlg::PreviewCheck)->isChecked());
            for (int id : {CEditRotateDlg::PickPoint1Button, CEditRotateDlg::PickPoint2Button})
                EXPECT_FALSE(Find<QAbstractButton>(f, id)->isEnabled()) << id;
            // One step down from 0 is -1 degree, which the dialog wraps to 360 - 1 = 359. The edit
            // and the returned angle must both show the wrapped value.
            Find<QSpinBox>(f, CEditRotateDlg::AngleSpin)->setValue(-1);
            EXPECT_EQ(Find<QLineEdit>(f, CEditRotateDlg::AngleEdit)->text(), "359.0");
            Find<QLineEdit>(f, CEditRotateDlg::Point1Edit[2])->setText("1");
            Find<QAbstractButton>(f, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(d.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(d.m_fAngle, 359.0f);
    EXPECT_EQ(d.m_fPoint1[2], 1.0f);
}

}   // namespace
