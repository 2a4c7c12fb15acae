// The undercut display in the running program: on the stump mesh its panel
// docks over the main view, the view shows the stump in the plot colours
// instead of its own, and "Close" gives the stump back unchanged.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::StumpShape;
using Tool = CPLUndercutDlg;

// The predicate is a plain function pointer, so the same count serves both colour tests below, and
// a lambda passed here could not capture anything.
int Count(const QImage& image, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

// The plot's hues, shaded: red and yellow undercuts, dark green elsewhere
// above the line.
bool IsUndercut(QRgb p) { return qRed(p) > 120 && qBlue(p) < 40 && qRed(p) > qBlue(p) + 100; }
// Green needs red below 30 while IsUndercut needs it above 120, so no pixel counts for both.
// IsUndercut leaves green unchecked, which lets red and yellow through alike: (200, 30, 20) and
// (200, 200, 20) both pass.
bool IsPlainGreen(QRgb p) { return qGreen(p) > 60 && qRed(p) < 30 && qBlue(p) < 30; }

TEST(UndercutDisplayInTheProgram, TheStumpShowsInThePlotColoursUntilClose)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    CORVAViewWidget* view = frame->GetMainView();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));

    auto* stump = new CObjTriMesh(orvena::test::MakeStumpMesh(StumpShape{}, 64, 0.25f));
    stump->SetName("Stump");
    stump->ComputeBoundingBox();
    doc->AddObject(nullptr, stump, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);
    // Redraws, lets the events run and then reads the framebuffer. The fixed RGB32 format makes
    // two grabs comparable channel by channel.
    auto grab = [&] {
        view->RedrawNow();
        orvena::test::Settle(50);
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const QImage plain = grab();
    // Pixels that pass the undercut test before there is a plot. The check on the plot asks for
    // 200 more than this, so they cannot satisfy it by themselves.
    const int axisRed = Count(plain, IsUndercut);

    // Above the shoulder on the +x half an undercut that fades out 2 mm up.
    std::vector<uint8_t> flags;
    std::vector<float> values;
    // Flags and values are pushed in the order of m_vPoints, one of each per vertex, so index i
    // means the same point in all three.
    for (const CORVAPt& p : stump->m_vPoints) {
        // The margin keeps vertices lying on the shoulder itself from counting as above it through
        // float rounding.
        const bool above = p.z > StumpShape::ShoulderHeight + 1e-3f;
        const float rise = p.z - StumpShape::ShoulderHeight;
        const bool undercut = above && p.x > 0.0f && rise < 2.0f;
        // Bit 0 marks a vertex above the line, bit 1 an undercut one. An undercut vertex is also
        // above, so the flags are 0, 1 or 3 and not 2.
        flags.push_back(static_cast<uint8_t>((above ? 1 : 0) + (undercut ? 2 : 0)));
        // The value falls linearly with the height over the shoulder: a rise of 0.5 gives 0.15, a
        // rise of 1.5 gives 0.05, and at 2 it would reach 0.
        values.push_back(undercut ? 0.1f * (2.0f - rise) : 0.0f);
    }
    CObjPtCloud line;
    // A ring of 64 points at shoulder height; k = 16 is the quarter turn. The last point, k = 63,
    // stops one step short of the first and does not repeat it.
    for (int k = 0; k < 64; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / 64.0f;
        CORVAPt q;
        q.x = StumpShape::ShoulderRadius * std::cos(a);
        q.y = StumpShape::ShoulderRadius * std::sin(a);
        q.z = StumpShape::ShoulderHeight;
        line.AddPoint(q);
    }
    // A copy, not a reference, so that a change the tool made to the mesh would show in the
    // comparison after closing.
    const std::vector<CORVAPt> before = stump->m_vPoints;
    auto* tool = new Tool;
    ASSERT_TRUE(tool->SetData(stump, *stump, line, flags, values));
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    orvena::test::Settle(80);
    // The cast gives null if the tool has no window or one of another kind, hence the check before
    // Panel() is called.
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The stump itself is hidden while the tool is open, so the plot colours counted below do not
    // compete with its own.
    EXPECT_EQ(stump->GetVisible(), 0);

    const QImage plot = grab();
    EXPECT_GT(Count(plot, IsUndercut), axisRed + 200) << "the undercut side in red and yellow";
    EXPECT_GT(Count(plot, IsPlainGreen), 200) << "the rest above the line in dark green";
    orvena::test::ShootScreen("undercut-display", frame);

    // The button that closes the display carries the id IDOK. From here on the test no longer uses
    // the tool or its panel.
    panel->findChild<QAbstractButton*>(orvena::ui::ControlName(orvena::ui::IDOK))->click();
    orvena::test::Settle(50);
    EXPECT_EQ(stump->GetVisible(), 1);
    // Still the stump alone: the display has left no object of its own in the document.
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
    ASSERT_EQ(stump->m_vPoints.size(), before.size());
    EXPECT_EQ(stump->m_vPoints.front().x, before.front().x);
    // The view as before: no plot colour left in the materials the views keep.
    const QImage after = grab();
    ASSERT_EQ(after.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRgb a = after.pixel(x, y);
            const QRgb b = plain.pixel(x, y);
            // A pixel counts as changed once a channel is off by more than 8, which lets small
            // shading differences pass. Fewer than one pixel in 200 may change: in a view of 800
            // by 600 that is at most 2399.
            if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
                std::abs(qBlue(a) - qBlue(b)) > 8)
                ++changed;
        }
    EXPECT_LT(changed, after.width() * after.height() / 200);
}

}   // namespace
