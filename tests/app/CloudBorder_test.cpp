// "Find Border" in the running program, as a technician meets it: a scanned
// patch in the document, the command through the dispatcher, its "Mesh Cloud"
// form answered with OK, the border loop in the document and on the screen,
// then Undo.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"

namespace {

// A scanned stump top: points on a low dome inside a disc of radius 8 mm, on a
// grid of 0.2 mm shaken by a fixed pattern, normals up.
std::unique_ptr<CObjPtCloud> MakeStumpPatch()
{
    auto cloud = std::make_unique<CObjPtCloud>();
    uint32_t state = 12345u;
    auto jitter = [&state] {
        state = state * 1103515245u + 12345u;
        return (static_cast<float>((state >> 16) & 0x7fff) / 32767.0f - 0.5f) * 0.06f;
    };
    for (int i = -40; i <= 40; ++i)
        for (int j = -40; j <= 40; ++j) {
            const float x = 0.2f * static_cast<float>(i) + jitter();
            const float y = 0.2f * static_cast<float>(j) + jitter();
            if (x * x + y * y > 64.0f)
                continue;
            const float z = 3.0f - 0.04f * (x * x + y * y);
            const float position[3] = {x, y, z}, up[3] = {0.0f, 0.0f, 1.0f};
            cloud->AddPoint(CORVAPt::At(position, 0, up));
        }
    cloud->SetName("Stump");
    cloud->ComputeBoundingBox();
    return cloud;
}

CObjPtCloud* OnlyCloud(CORVADoc* doc, const std::string& status)
{
    CObjPtCloud* found = nullptr;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext()) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(o);
        if (cloud && cloud->GetStatus() == status) {
            if (found)
                return nullptr;
            found = cloud;
        }
    }
    return found;
}

TEST(CloudBorder, FindBorderLoopsAroundTheScannedPatchWithItsFormAndUndoTakesItAway)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    auto owned = MakeStumpPatch();
    CObjPtCloud* patch = owned.get();
    const int patchPoints = patch->GetNumPoints();
    doc->AddObject(nullptr, owned.release(), 1);
    doc->UpdateAllViews(0);

    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    answer.start(20);
    doc->m_Selection1 = {patch};
    doc->m_nCommandId = 33223;
    DispatchCommand(doc);
    answer.stop();
    EXPECT_EQ(dialogs, 1);

    CObjPtCloud* border = OnlyCloud(doc, "Border");
    ASSERT_NE(border, nullptr);
    // The loop runs once around the rim of the disc: a few hundred of its
    // points, all near radius 8.
    EXPECT_GT(border->GetNumPoints(), 100);
    EXPECT_LT(border->GetNumPoints(), patchPoints / 4);
    for (int i = 0; i < border->GetNumPoints(); ++i) {
        const CORVAPt& p = border->m_vPoints[static_cast<size_t>(i)];
        EXPECT_GT(std::hypot(p.x, p.y), 7.5f) << "point " << i;
    }

    CMainFrame* frame = running->app->GetMainFrame();
    orvena::test::Settle(100);
    // ORVENA_SHOT_DIR: leave the main window's picture there for a look.
    if (const char* dir = std::getenv("ORVENA_SHOT_DIR"))
        frame->grab().save(QString::fromStdString(std::string(dir) + "/find_border.png"));

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    EXPECT_EQ(OnlyCloud(doc, "Border"), nullptr);
}

}   // namespace
