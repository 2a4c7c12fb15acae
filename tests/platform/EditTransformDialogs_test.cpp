// The noise and flip requests travel through their models by control id and
// come back only after OK.

#include <gtest/gtest.h>

#include "platform/EditTransformDialogs.h"
#include "platform/testing/TestDoubles.h"

namespace {

using namespace orvena::platform;
using orvena::platform::testing::TestServices;

TEST(EditTransformDialogs, NoiseAndFlipAnswersComeBackByControlIdOnlyAfterOK)
{
    TestServices t;
    AddNoiseRequest noise;
    // The handler runs inside AskAddNoise in place of a window. It sees the model already filled
    // from the request, and its result stands for the button: true for OK, false for Cancel.
    t.ui.ExpectDialog(dlg::AddNoiseTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Add Noise");
        EXPECT_EQ(m.Field(dlg::AddNoiseDistance).label, "Distance:");
        EXPECT_EQ(m.GetFloat(dlg::AddNoiseDistance), 1.0);
        EXPECT_TRUE(m.GetBool(dlg::AddNoiseX));
        EXPECT_TRUE(m.GetBool(dlg::AddNoiseY));
        EXPECT_FALSE(m.GetBool(dlg::AddNoiseZ));
        m.SetFloat(dlg::AddNoiseDistance, 0.5);
        m.SetBool(dlg::AddNoiseY, false);
        m.SetBool(dlg::AddNoiseKeepOldData, true);
        return true;
    });
    ASSERT_TRUE(AskAddNoise(noise));
    // 0.5 has an exact binary form, so the way from double in the model to float in the request
    // loses nothing and an exact comparison holds.
    EXPECT_EQ(noise.distance, 0.5f);
    EXPECT_EQ(noise.axis[0], 1);
    EXPECT_EQ(noise.axis[1], 0);
    EXPECT_EQ(noise.keepOldData, 1);

    FlipCoordsRequest flip;
    // Presetting only the third axis tells the check boxes apart: X must show clear while Z shows
    // ticked.
    flip.flip[2] = 1;
    t.ui.ExpectDialog(dlg::FlipCoordsTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Flip");
        EXPECT_FALSE(m.GetBool(dlg::FlipCoordsX));
        EXPECT_TRUE(m.GetBool(dlg::FlipCoordsZ));
        EXPECT_FALSE(m.GetBool(dlg::FlipCoordsKeepOldData));
        m.SetBool(dlg::FlipCoordsX, true);
        return true;
    });
    ASSERT_TRUE(AskFlipCoords(flip));
    EXPECT_EQ(flip.flip[0], 1);
    EXPECT_EQ(flip.flip[2], 1);

    // The request is reused with X and Z still set from the OK above. The handler ticks Y but
    // returns false, so flip[1] must stay 0.
    t.ui.ExpectDialog(dlg::FlipCoordsTemplate, [](DialogModel& m) {
        m.SetBool(dlg::FlipCoordsY, true);
        return false;
    });
    EXPECT_FALSE(AskFlipCoords(flip));
    EXPECT_EQ(flip.flip[1], 0);   // Cancel: nothing read back
    EXPECT_TRUE(t.ui.Done());
}

}   // namespace
