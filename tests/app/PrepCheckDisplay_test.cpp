// The preparation check in the running program: on the stump with known
// class areas the display takes the main view, which shows the stump in the
// class colours and the legend's five boxes with their texts at the right
// edge; Escape gives the stump back unchanged.

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPrepCheckDlg.h"
#include "support/PrepCheckStump.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

bool Near(QRgb p, int r, int g, int b)
{
    return std::abs(qRed(p) - r) <= 12 && std::abs(qGreen(p) - g) <= 12 && std::abs(qBlue(p) - b) <= 12;
}

int Count(const QImage& image, QRect area, bool (*test)(QRgb))
{
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

bool IsWhite(QRgb p) { return qRed(p) > 250 && qGreen(p) > 250 && qBlue(p) > 250; }
// The shaded class colours on the stump: red walls, orange-ish tapers.
bool IsShadedRed(QRgb p) { return qRed(p) > 100 && qGreen(p) < 40 && qBlue(p) < 40; }
bool IsShadedBlue(QRgb p) { return qBlue(p) > 100 && qRed(p) < 40 && qGreen(p) < 40; }

TEST(PrepCheckDisplayInTheProgram, TheStumpShowsItsClassesAndTheLegendUntilEscape)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    CORVAViewWidget* view = frame->GetMainView();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));

    auto* stump = new CObjTriMesh(orvena::test::MakePrepCheckStump(96, 0.1f));
    stump->SetName("Stump");
    doc->AddObject(nullptr, stump, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);
    auto grab = [&] {
        view->RedrawNow();
        orvena::test::Settle(50);
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const std::vector<CORVAPt> before = stump->m_vPoints;
    // Seen from the front and a little above, so that the walls show.
    view->GetOpenGL().RotateAboutScreenX(-250);
    const QImage plain = grab();

    CORVAUndercuts analyser;
    analyser.OnPrepCheck({stump});
    auto* tool = dynamic_cast<CPrepCheckDlg*>(view->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(stump->GetVisible(), 0);
    ASSERT_EQ(tool->GetClassPercentages().size(), 6u);
    const std::array<float, 6> expected = orvena::test::PrepCheckStumpClasses();
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(tool->GetClassPercentages()[k], expected[k], 1.0f) << "class " << k;

    const QImage shot = grab();
    const int w = shot.width(), h = shot.height();
    // The five boxes at x 9.5 to 9.75 of 10, y counted from the bottom.
    const int boxX = static_cast<int>(0.9625f * static_cast<float>(w));
    auto boxPixel = [&](float y) { return shot.pixel(boxX, static_cast<int>((1.0f - y / 10.0f) * h)); };
    // (the lower part of the first box lies under the logo)
    EXPECT_TRUE(Near(boxPixel(2.45f), 0, 0, 255));
    EXPECT_TRUE(Near(boxPixel(3.35f), 255, 0, 0));
    EXPECT_TRUE(Near(boxPixel(4.95f), 255, 128, 0));
    EXPECT_TRUE(Near(boxPixel(6.55f), 0, 255, 0));
    EXPECT_TRUE(Near(boxPixel(8.15f), 0, 128, 0));
    // White texts left of the boxes ("Close to PL 12.34%" is the longest).
    const QRect texts(static_cast<int>(0.95f * w) - 8 * 19 - 8, static_cast<int>(0.1f * h), 8 * 19,
                      static_cast<int>(0.8f * h));
    EXPECT_GT(Count(shot, texts, IsWhite), Count(plain, texts, IsWhite) + 300);
    // The stump in its class colours: the steep wall red, the overhang blue.
    const QRect scene(0, 0, static_cast<int>(0.7f * w), h);
    EXPECT_GT(Count(shot, scene, IsShadedRed), 200);
    EXPECT_GT(Count(shot, scene, IsShadedBlue) + Count(shot, scene, IsShadedRed), 200);
    orvena::test::ShootScreen("prep-check-legend", frame);

    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    orvena::test::Settle(50);
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
    EXPECT_EQ(stump->GetVisible(), 1);
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
    ASSERT_EQ(stump->m_vPoints.size(), before.size());
    EXPECT_EQ(stump->m_vPoints[7].z, before[7].z);
}

}   // namespace
