// The attach handle tool in the running program: on a cube standing in for
// the initial tray, a handle from a built-in geometry package written for
// the test is placed by a pick and shows in the main view, light blue over
// the cube, with its red centre sphere, turning yellow with the vertical
// arrows over the centre handle. With ORVENA_SHOT_DIR set the main view is
// saved there as "attach-handle.png" (placed) and "attach-handle-centre.png"
// (over the centre handle); the paths are printed.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "tray/ElementPackages.h"
#include "tray/StepToolDoubles.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"

namespace {

using Tool = CKerbixAttachHandleDlg;
// The pin of the element table.
constexpr int kPin = 7;

int CountPixels(const QImage& image, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

// The element's colour (red 166, green 226, blue 255) drawn transparent
// over the grey cube or the background: blue well above red.
bool IsElementBlue(QRgb p) { return qBlue(p) > qRed(p) + 40 && qGreen(p) > qRed(p) + 20; }
bool IsHandleRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60; }
bool IsHandleYellow(QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 60; }

struct AttachHandleInTheProgram : orvena::test::CubeProgram {
    void SetUp() override { StartOnCube(10.0f); }
    QImage Grab()
    {
        view->RedrawNow();
        orvena::test::Settle(50);
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    void Shoot(const QImage& image, const std::string& name) const
    {
        const char* dir = std::getenv("ORVENA_SHOT_DIR");
        if (!dir)
            return;
        const std::string path = std::string(dir) + "/" + name + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
        std::cout << "[ shot     ] " << path << "\n";
    }
};

TEST_F(AttachHandleInTheProgram, APlacedHandleShowsWithItsCentreHandle)
{
    CORVAQtApp* app = running->app.get();
    const std::filesystem::path program = orvena::test::HomeFolder() / "attach-handle-program";
    std::filesystem::create_directories(program);
    const std::filesystem::path programBefore = app->GetProgramFolder();
    app->SetProgramFolder(program);
    app->m_Settings.m_fDefHandlePenetration = 0.5f;
    orvena::test::WritePackage(program / "SurfData.bin",
                               {{"Holder2.ois", orvena::test::OisBytes(orvena::test::MakeHandleElement())}},
                               app->m_Settings.GetPasswords().m_strSurfData);
    auto* cube = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
    ASSERT_NE(cube, nullptr);
    cube->SetName("InitialTray");
    auto* direction = new CObjPtCloud;
    const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    direction->AddPoint(CORVAPt::At(origin, 0, up));
    doc->AddObject(nullptr, direction, 0);
    direction->SetName("OptDir");
    direction->SetVisible(0);

    const int blueBefore = CountPixels(Grab(), IsElementBlue);
    orvena::test::RecordingOwner owner;
    Tool* tool = Tool::Open(&owner, Tool::ModeAttachment, cube);
    ASSERT_NE(tool, nullptr);
    tool->HandleToolCommand(Tool::CommandSelectBase + kPin);
    const float top[3] = {2.0f, 1.0f, 5.0f};
    tool->OnObjectPicked(cube, -1, 0, top, 1);
    ASSERT_TRUE(tool->IsPlaced());

    tool->SetHoverCode(Tool::HoverBody);
    const QImage placed = Grab();
    Shoot(placed, "attach-handle");
    EXPECT_GT(CountPixels(placed, IsElementBlue), blueBefore + 200) << "the handle over the cube";
    EXPECT_GT(CountPixels(placed, IsHandleRed), 20) << "the red centre sphere and axes";

    tool->SetHoverCode(Tool::HoverCentre);
    const QImage centre = Grab();
    Shoot(centre, "attach-handle-centre");
    EXPECT_GT(CountPixels(centre, IsHandleYellow), 20) << "the yellow centre sphere";

    tool->HandleToolCommand(Tool::CommandCancel);
    orvena::test::Settle(30);
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(doc->GetObjects().FindByName("Attachment"), nullptr);
    EXPECT_LE(CountPixels(Grab(), IsElementBlue), blueBefore + 20) << "the handle is gone";
    app->SetProgramFolder(programBefore);
}

}   // namespace
