// "Create IO Curve" (33460) in the running program: the dispatcher opens the
// tool on a scanned jaw's points, the panel shows the three values with
// their units, a changed angle rebuilds the preview when its field loses the
// focus (retyping it does not), and OK adds "Jaw Curve", which Undo takes out.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "scanners/intraoral/CIOCreateCrvDlg.h"
#include "scanners/intraoral/JawCurveCommands.h"
#include "support/SyntheticJaw.h"

namespace {

using Tool = CIOCreateCrvDlg;

template <class W>
W* Find(QWidget* panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

std::vector<CORVAObject*> Objects(CORVADoc& doc)
{
    std::vector<CORVAObject*> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.push_back(o);
    return list;
}

// The jaw's vertices as a scan, its first point at the upper left of the arch
// above the ridge, where the curve starts.
CObjPtCloud* MakeScan()
{
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    float b[6];
    jaw.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    auto* scan = new CObjPtCloud;
    CORVAPt anchor;
    anchor.x = b[0] + 2.0f;
    anchor.y = b[3] - 2.0f;
    anchor.z = b[5] + 1.0f;
    scan->AddPoint(anchor);
    for (const CORVAPt& p : jaw.m_vPoints)
        scan->AddPoint(p);
    scan->ComputeBoundingBox();
    return scan;
}

TEST(JawCurveTool, TheCommandsPanelBuildsThePreviewAndOkAddsTheJawCurve)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    CORVAViewWidget* view = frame->GetMainView();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));

    CObjPtCloud* scan = MakeScan();
    doc->AddObject(nullptr, scan, 1);
    scan->SetName("Scan");
    doc->UpdateAllViews(0);
    view->OnViewXYProjection();
    orvena::test::Settle(50);

    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::scanners::CreateJawCurveCommand));
    doc->m_Selection1 = {scan};
    doc->m_nCommandId = orvena::scanners::CreateJawCurveCommand;
    DispatchCommand(doc);
    orvena::test::Settle(50);
    auto* tool = dynamic_cast<Tool*>(static_cast<CORVAView*>(view)->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Create IO Curve");

    auto* length = Find<QLineEdit>(panel, Tool::IDC_LINE_LENGTH);
    auto* angle = Find<QLineEdit>(panel, Tool::IDC_HALF_ANGLE);
    auto* radius = Find<QLineEdit>(panel, Tool::IDC_CIRCLE_RADIUS);
    ASSERT_TRUE(length && angle && radius);
    EXPECT_EQ(length->text().toStdString(), "33");
    EXPECT_EQ(angle->text().toStdString(), "17");
    EXPECT_EQ(radius->text().toStdString(), "18.5");
    std::vector<std::string> labels;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    for (const char* text : {"Line Length:", "Half Line Angle:", "Circle Radius:", "mm", "\xC2\xB0"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    ASSERT_NE(Find<QAbstractButton>(panel, orvena::ui::IDCANCEL), nullptr);

    ASSERT_EQ(tool->GetPreview().GetNumPoints(), 229);
    EXPECT_EQ(tool->GetPreview().m_vPoints.front().x, scan->m_vPoints.front().x);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("jaw-curve-tool", frame);

    // A new angle rebuilds the curve when its field loses the focus; the
    // same text again does not.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    angle->setText(QStringLiteral("20"));
    QApplication::sendEvent(angle, &out);
    EXPECT_EQ(tool->GetBuildCount(), 2);
    EXPECT_EQ(tool->GetPreview().GetNumPoints(), 2 * (66 + 46) + 1);
    QApplication::sendEvent(angle, &out);
    EXPECT_EQ(tool->GetBuildCount(), 2);
    // An angle of 90 deg gives no curve: the preview stays.
    angle->setText(QStringLiteral("90"));
    QApplication::sendEvent(angle, &out);
    EXPECT_EQ(tool->GetBuildCount(), 2);
    EXPECT_EQ(tool->GetPreview().GetNumPoints(), 2 * (66 + 46) + 1);
    angle->setText(QStringLiteral("20"));
    QApplication::sendEvent(angle, &out);
    EXPECT_EQ(tool->GetBuildCount(), 3);

    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    const std::vector<CORVAObject*> objects = Objects(*doc);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], scan);
    auto* curve = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetName(), "Jaw Curve");
    EXPECT_EQ(curve->GetStatus(), "Created");
    EXPECT_EQ(curve->GetNumPoints(), 2 * (66 + 46) + 1);
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Create IO Curve");
    // Drawn like its source scan, with points one size larger.
    EXPECT_EQ(curve->GetDisplayMode(), scan->GetDisplayMode());
    EXPECT_FLOAT_EQ(curve->GetPointSize(), static_cast<float>(running->app->m_Settings.m_nDefaultPtSize + 1));
    doc->UpdateAllViews(0);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("jaw-curve-result", frame);

    doc->m_Undo.Undo();
    EXPECT_EQ(Objects(*doc), std::vector<CORVAObject*>{scan});
}

}   // namespace
