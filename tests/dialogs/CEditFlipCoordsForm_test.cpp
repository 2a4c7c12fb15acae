// The form of "Flip" run through the Qt user interface with the request of
// its dialog, its controls reached by control id: the presets shown, the
// flags taken back on OK, Cancel leaving the request.

#include "dialogs/CEditFlipCoordsForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

#include "DialogsTestSupport.h"
#include "platform/EditTransformDialogs.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::ui::ControlName;
using Form = orvena::dialogs::CEditFlipCoordsForm;

// Runs the form through the platform's AskFlipCoords request and checks what comes back in that
// request. The fixture registers the form and installs the Qt services, and each test arms a
// callback before it asks, because the form is operated from inside the call. The callback reads
// and clicks the check boxes and closes the form with OK or Cancel. The request is then compared
// with the presets, changed by the clicks after OK and untouched after Cancel.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

struct FlipCoordsFormTest : ::testing::Test {
    FlipCoordsFormTest() { orvena::dialogs::RegisterEditFlipCoordsForm(); }
    orvena::platform::QtUi ui;
    // Holds a pointer to ui, so it is declared after it. Members are destroyed in reverse order,
    // and the services therefore go before the object they point to.
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

// In the same order as the columns of preset and clicked in the cases below, so one index k serves
// the ids, the presets and the texts.
constexpr int kIds[4] = {dlg::FlipCoordsX, dlg::FlipCoordsY, dlg::FlipCoordsZ, dlg::FlipCoordsKeepOldData};

TEST_F(FlipCoordsFormTest, ShowsThePresetFlagsAndTakesBackTheClickedOnes)
{
    struct Case {
        int preset[4];    // X, Y, Z, keep
        int clicked[4];   // 1: clicked once
    };
    // The first case starts from 0, 0, 1, 1 and clicks X and Z, so 1, 0, 0, 1 must come back. The
    // last one clicks nothing and must return its zeros.
    for (const Case& c :
         {Case{{0, 0, 1, 1}, {1, 0, 1, 0}}, Case{{1, 1, 1, 0}, {0, 1, 0, 1}}, Case{{0, 0, 0, 0}, {0, 0, 0, 0}}}) {
        orvena::platform::FlipCoordsRequest request;
        for (int k = 0; k < 3; ++k)
            request.flip[k] = c.preset[k];
        request.keepOldData = c.preset[3];
        bool seen = false;
        // Armed ahead of AskFlipCoords, which returns only after the form has been closed from in
        // here.
        orvena::test::WhenFormOpens<Form>(
            [&](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Flip");
                bool labelled = false;
                // The caption is searched among all labels of the form, since it is not looked up
                // by an id.
                for (const QLabel* label : d->findChildren<QLabel*>())
                    labelled = labelled || label->text() == "Coordinates to flip:";
                EXPECT_TRUE(labelled);
                const char* texts[4] = {"X", "Y", "Z", "Keep old data"};
                for (int k = 0; k < 4; ++k) {
                    auto* box = Find<QCheckBox>(d, kIds[k]);
                    ASSERT_NE(box, nullptr) << k;
                    EXPECT_EQ(box->text(), texts[k]);
                    EXPECT_EQ(box->isChecked(), c.preset[k] == 1) << k;
                    if (c.clicked[k])
                        box->click();
                }
                Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            },
            &seen);
        EXPECT_TRUE(orvena::platform::AskFlipCoords(request));
        EXPECT_TRUE(seen);
        // One click toggles a box, so the expected flag is preset XOR clicked: 1 ^ 1 gives 0, and
        // 0 ^ 1 gives 1.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(request.flip[k], c.preset[k] ^ c.clicked[k]) << k;
        EXPECT_EQ(request.keepOldData, c.preset[3] ^ c.clicked[3]);
    }
}

TEST_F(FlipCoordsFormTest, CancelLeavesTheRequest)
{
    orvena::platform::FlipCoordsRequest request;
    request.flip[2] = 1;
    request.keepOldData = 1;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [](Form* d) {
            // Clicking all four boxes makes each one differ from its preset. If Cancel wrote the
            // boxes back, the request would hold 1, 1, 0, 0 instead of 0, 0, 1, 1.
            for (int id : kIds)
                Find<QCheckBox>(d, id)->click();
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(orvena::platform::AskFlipCoords(request));
    EXPECT_TRUE(seen);
    // These two flags were not set above, so they also show that a new request starts with them at
    // 0.
    EXPECT_EQ(request.flip[0], 0);
    EXPECT_EQ(request.flip[1], 0);
    EXPECT_EQ(request.flip[2], 1);
    EXPECT_EQ(request.keepOldData, 1);
}

}   // namespace
