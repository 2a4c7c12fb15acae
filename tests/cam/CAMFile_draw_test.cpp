// Drawing a played job through its path object: the stock turned by the
// object's angle, the GL switches left as they were found.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CORVACAMSimulation.h"
#include "platform/testing/TestDoubles.h"
#include "support/GLContext.h"

namespace {

using orvena::test::CAMJobFolder;

constexpr int kPixels = 96;

TEST(CAMFileDraw, StockTurnsWithTheObjectAndStateIsRestored)
{
    orvena::platform::testing::TestServices services;
    orvena::test::GLContext gl(kPixels, kPixels);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    CAMJobFolder folder("draw");
    struct Case {
        const char* name;
        std::string text;
    };
    // The two jobs take both branches of frame below: the .fer file comes back as a plain 3-axis
    // object and the .fet file as the 4-axis subclass.
    const Case cases[] = {{"disc.fer", orvena::test::DiscJob()}, {"cyl.fet", orvena::test::CylinderJob()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVACAMSimulation simulation;
        std::unique_ptr<CCAMObj3AxMilling> job(simulation.ImportFile(folder.Write(c.name, c.text)));
        ASSERT_NE(job, nullptr);
        // StepForward returns 0 for each point it plays and something else once the job is at its
        // end, so the empty body plays the whole job.
        while (job->StepForward() == 0) {
        }
        // The angle lives in a different member for each kind of object, a float for 4-axis and a
        // whole number of degrees for 3-axis, where the cast drops any fraction.
        const auto frame = [&](float angle) {
            if (auto* fourAxis = dynamic_cast<CCAMObj4AxMilling*>(job.get()))
                fourAxis->m_fCurrentAngle = angle;
            else
                job->m_nTurnAngle = static_cast<int32_t>(angle);
            gl.SetupOrtho(-20.0, 20.0, -20.0, 20.0);
            // Depth testing is switched off first so that the check after Draw has a known state
            // to compare with.
            glDisable(GL_DEPTH_TEST);
            job->Draw(0, 0);
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
            EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
            EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_FALSE);
            return gl.ReadFrame();
        };
        const orvena::test::GLFrame upright = frame(0.0f);
        const orvena::test::GLFrame turned = frame(90.0f);
        // Drawing at 0 again after 90 must match the first frame exactly, so no rotation may carry
        // over from one draw to the next.
        EXPECT_EQ(frame(0.0f), upright);
        EXPECT_NE(turned, upright);
        // Something of the stock is drawn at the view's centre.
        const size_t centre = 4 * static_cast<size_t>(kPixels / 2 + kPixels / 2 * kPixels);
        // With four values per pixel, the pixel at column 48, row 48 starts at 4 * (48 + 48 * 96)
        // = 18624. The sum leaves out the fourth value, so a black pixel fails whatever its alpha.
        EXPECT_GT(upright.colour[centre] + upright.colour[centre + 1] + upright.colour[centre + 2], 0);
    }
}

}   // namespace
