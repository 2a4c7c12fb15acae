// The tools in the running program: a tool takes over the views' mouse and
// drawing and gives them back when it ends (also under a second tool and
// when the document is closed), the rectangle zoom zooms, a click picks the
// nearer of two meshes, the object information panel shows the counts of the
// chosen mesh, and histograms open their window.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "analysis/inspection/CEditDistanceMeasureDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/CFloatHistogram.h"
#include "document/CEditTriInfoDlg.h"
#include "document/CObjInformationDlg.h"
#include "document/CRectZoomDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"

namespace {

using orvena::test::OpenPanel;
using orvena::test::SendMouse;
using orvena::test::StartApp;
using orvena::ui::ControlName;

// An axis-aligned box of the given edge about a centre, as a binary STL.
void WriteBoxStl(const std::filesystem::path& path, float cx, float cy, float cz, float edge)
{
    const float h = edge / 2.0f;
    const float v[8][3] = {{cx - h, cy - h, cz - h}, {cx + h, cy - h, cz - h}, {cx + h, cy + h, cz - h},
                           {cx - h, cy + h, cz - h}, {cx - h, cy - h, cz + h}, {cx + h, cy - h, cz + h},
                           {cx + h, cy + h, cz + h}, {cx - h, cy + h, cz + h}};
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {3, 0, 4}, {3, 4, 7}};
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const uint32_t count = 12;
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : faces) {
        const float normal[3] = {0.0f, 0.0f, 0.0f};
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k)
            out.write(reinterpret_cast<const char*>(v[f[k]]), 12);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

int CountPixels(const QImage& image, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

bool IsCyan(QRgb p) { return qRed(p) < 40 && qGreen(p) > 215 && qBlue(p) > 215; }

struct ToolsInTheProgram : orvena::test::CubeProgram {
    void SetUp() override { StartOnCube(10.0f); }
    CORVAInteractionElement* Current() const { return view->GetInteractionElement(); }
};

TEST_F(ToolsInTheProgram, RectangleZoomTakesOverMouseAndDrawingAndGivesThemBackWhenItEnds)
{
    const float zoomBefore = view->GetZoom();
    float right[3], up[3], eye[3];
    view->GetOrientation(right, up, eye);
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_RECT_ZOOM));
    ASSERT_NE(dynamic_cast<CRectZoomDlg*>(Current()), nullptr);
    for (CORVAViewWidget* v : frame->GetViews())
        EXPECT_EQ(v->GetInteractionElement(), Current());
    EXPECT_EQ(view->GetInteractionMode(), 3);
    EXPECT_EQ(doc->m_nBusy, 1);
    EXPECT_FALSE(frame->ExecuteCommand(orvena::cmd::ID_RECT_ZOOM)) << "disabled while a tool runs";

    const QPoint centre(view->width() / 2, view->height() / 2);
    const QPoint a = centre - QPoint(40, 30), b = centre + QPoint(40, 30);
    SendMouse(view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    // The left drag belongs to the tool: the camera did not turn.
    float r2[3], u2[3], e2[3];
    view->GetOrientation(r2, u2, e2);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(r2[k], right[k]);
    const QImage dragging = view->grabFramebuffer();
    EXPECT_GT(CountPixels(dragging, IsCyan), 50) << "the dashed rectangle";
    // The banner along the bottom: red-orange over the background.
    const QRgb strip = dragging.pixel(5, dragging.height() - 5);
    EXPECT_GT(qRed(strip), qBlue(strip) + 60);

    SendMouse(view, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(view->GetInteractionMode(), 0);
    EXPECT_EQ(doc->m_nBusy, 0);
    EXPECT_LT(view->GetZoom(), zoomBefore * 0.5f) << "zoomed onto the rectangle";
    orvena::test::Settle(20);
    EXPECT_EQ(CountPixels(view->grabFramebuffer(), IsCyan), 0) << "the tool's drawing is gone";

    // The views navigate again: a right drag turns the scene (the view ignores
    // a move to where the mouse already was, so the drag ends elsewhere).
    SendMouse(view, QEvent::MouseButtonPress, b, Qt::RightButton, Qt::RightButton);
    SendMouse(view, QEvent::MouseMove, a, Qt::NoButton, Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, a, Qt::RightButton, Qt::NoButton);
    view->GetOrientation(r2, u2, e2);
    EXPECT_NE(r2[0], right[0]);
}

TEST_F(ToolsInTheProgram, ASecondToolTakesOverAndTheDocumentsCloseEndsARunningTool)
{
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_OBJECT_INFO));
    QPointer<QWidget> info = OpenPanel("dlg_329");
    ASSERT_TRUE(info);
    CORVAInteractionElement* first = Current();
    ASSERT_NE(dynamic_cast<CObjInformationDlg*>(first), nullptr);

    auto* second = new CEditTriInfoDlg;
    second->SetObjectList({doc->GetObjects().GetFirst()});
    second->Create(CInteractionDlg::EmptyTemplate);
    for (CORVAViewWidget* v : frame->GetViews())
        EXPECT_EQ(v->GetInteractionElement(), second);
    // Escape in the view ends the second tool: no tool is current, and the
    // first keeps its window without view events.
    view->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &escape);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_TRUE(info->isVisible());
    orvena::test::Settle(20);
    info->close();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return info.isNull(); }));
    EXPECT_EQ(doc->m_nBusy, 0);

    // The document's close pair ends the tool before the document goes.
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_OBJECT_INFO));
    info = OpenPanel("dlg_329");
    ASSERT_TRUE(info);
    EXPECT_EQ(doc->SaveModified(), 1);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(doc->m_nBusy, 0);
    doc->ResetForNewOrder();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return info.isNull(); }));
}

TEST_F(ToolsInTheProgram, ObjectInformationShowsTheCountsOfTheChosenMesh)
{
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_OBJECT_INFO));
    QWidget* info = OpenPanel("dlg_329");
    ASSERT_NE(info, nullptr);
    auto* list = info->findChild<QListWidget*>(ControlName(CObjInformationDlg::IDC_LIST));
    auto* report = info->findChild<QPlainTextEdit*>(ControlName(CObjInformationDlg::IDC_REPORT));
    ASSERT_TRUE(list && report);
    EXPECT_TRUE(report->toPlainText().contains("Number of Objects: 1\nTriangle Meshes: 1"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "cube (Imported)");
    list->setCurrentRow(0);
    const QString text = report->toPlainText();
    EXPECT_TRUE(text.startsWith("*** cube:\nPoints: 8\nTriangles: 12\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("xmin = -5.000\nxmax = 5.000")) << text.toStdString();
    // The chosen mesh is highlighted in the views.
    EXPECT_EQ(view->GetSelectedObjectIds().size(), 1u);
    info->close();
}

TEST_F(ToolsInTheProgram, AClickWithThePointDistanceToolPicksTheNearerOfTwoMeshes)
{
    // A small box in front of the cube's top face (the eye looks down -z).
    const auto near = orvena::test::HomeFolder() / "near.stl";
    WriteBoxStl(near, 0.0f, 0.0f, 8.0f, 4.0f);
    ASSERT_TRUE(running->app->LoadFileByName(near.string()));
    frame->UpdateAllViews(0);
    ASSERT_EQ(doc->GetObjects().GetCount(), 2);

    // Two candidates: the selection panel asks which to measure on.
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_POINT_DISTANCE_3D));
    QWidget* select = OpenPanel("dlg_324");
    ASSERT_NE(select, nullptr);
    select->findChild<QAbstractButton*>(ControlName(1300))->click();
    select->findChild<QAbstractButton*>(ControlName(1))->click();
    auto* tool = dynamic_cast<CEditDistanceMeasureDlg*>(Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->objects.size(), 2u);
    EXPECT_EQ(view->GetInteractionMode(), 2);

    const QPoint centre(view->width() / 2, view->height() / 2);
    SendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tool->pickCount, 1);
    EXPECT_EQ(tool->readout.rfind("Object Name: near,", 0), 0u) << tool->readout;
    EXPECT_NEAR(tool->currentPoint[2], 10.0f, 1e-3f) << "on the near box's top face";
    SendMouse(view, QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(ToolsInTheProgram, AHistogramOpensItsWindowThroughTheRegisteredFactory)
{
    CFloatHistogram histogram;
    histogram.Init(-1.0f, 1.0f, 8);
    histogram.AddValues({-0.5f, 0.0f, 0.1f, 0.2f, 0.9f});
    histogram.ShowWindow("Deviation");
    QPointer<QWidget> wnd = OpenPanel("dlg_284");
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->windowTitle(), "Histogram Deviation: 8 steps, size of step: 0.25000");
    wnd->close();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return wnd.isNull(); }));
}

}   // namespace

namespace {

// A wizard as the views see it: a tool that is also the workflow state.
class FakeWizard : public CInteractionDlg, public CORVAWorkflowState {
public:
    FakeWizard() : CInteractionDlg(CInteractionDlg::EmptyTemplate) {}
    int GetCurrentStep() const override { return 2; }
    CORVAInteractionElement* GetInteractionElement() override { return this; }
    void Reposition() override { ++repositions; }
    int repositions = 0;
};

TEST_F(ToolsInTheProgram, AResizedViewLetsTheWizardPlaceItselfAgainWhileAToolRuns)
{
    auto* wizard = new FakeWizard;
    wizard->Create(CInteractionDlg::EmptyTemplate);
    doc->m_pWorkflowDlg = wizard;
    frame->resize(frame->width() - 60, frame->height() - 40);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return wizard->repositions > 0; }));
    doc->m_pWorkflowDlg = nullptr;
    wizard->OnCancel();
    orvena::test::Settle(20);
}

}   // namespace
