// The cast wax-layer tool in the running program: "Edit Contact Points"
// (33691) through the dispatcher on a 10 mm cube beside a fixed model opens
// template 495 as "Contact Points" with its distance row; OK cuts the fixed
// model out less the contact distance and Undo brings the cube back. The
// voxel subsystem's entry, installed at start-up, opens the tool in
// finishing mode on the closed cube; Cancel leaves the cube as it was.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"
#include "volume/grids/CORVADualContour.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;
using Tool = CORVAMeshModellingDlg;

struct CastToolInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(10.0f);
        cube = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
        ASSERT_NE(cube, nullptr);
    }
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
    CObjTriMesh* cube = nullptr;
};

TEST_F(CastToolInTheProgram, ContactPointsCutTheFixedModelOutAndUndoBringsTheCubeBack)
{
    // The fixed model: a block over the cube's +x face, 2 mm deep into it.
    std::vector<float> xs, yz;
    for (float x = 3.0f; x <= 12.001f; x += 0.5f)
        xs.push_back(x);
    for (float y = -8.0f; y <= 8.001f; y += 0.5f)
        yz.push_back(y);
    auto block = std::make_unique<CObjTriMesh>(orvena::test::MakeGridBox(xs, yz, yz));
    block->UpdateNormals(false);
    doc->AddObject(nullptr, block.release(), 1);
    doc->GetObjects().FindByName("")->SetName("FixedModel");
    const std::string cubeName = cube->GetName();
    doc->m_Selection1 = {cube};
    doc->m_nCommandId = 33691;
    DispatchCommand(doc);
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_bContactMode, 1);
    QPointer<QWidget> panel = OpenPanel("dlg_495");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Contact Points");
    auto* distance = panel->findChild<QLineEdit*>(ControlName(Tool::IdContactField));
    ASSERT_NE(distance, nullptr);
    EXPECT_TRUE(distance->isVisible());
    EXPECT_EQ(distance->text(), "0.2");
    orvena::test::ShootScreen("cast-tool-contact-points", panel);
    CObjTriMesh* result = tool->m_pResultMesh;
    panel->findChild<QAbstractButton*>(ControlName(Tool::IdOk))->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    ASSERT_EQ(doc->GetObjects().FindByName(cubeName), result);
    float maxX = -1e9f;
    for (const CORVAPt& p : result->m_vPoints)
        maxX = std::max(maxX, p.x);
    EXPECT_NEAR(maxX, 3.2f, 0.1f) << "the cube reaches the contact distance into the fixed model";

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    EXPECT_EQ(doc->GetObjects().FindByName(cubeName), cube);
    EXPECT_EQ(cube->GetNumTriangles(), 12);
}

TEST_F(CastToolInTheProgram, TheVoxelEntryOpensTheFinishingToolOnTheClosedCube)
{
    CORVADualContour dc;
    dc.OpenModellingTool(*cube);
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_bContactMode, 0);
    QPointer<QWidget> panel = OpenPanel("dlg_495");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->findChild<QLineEdit*>(ControlName(Tool::IdContactField))->isVisible());
    panel->findChild<QAbstractButton*>(ControlName(Tool::IdCancel))->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    EXPECT_EQ(doc->GetObjects().GetFirst(), cube);
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
}

}   // namespace
