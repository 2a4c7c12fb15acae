// The pair report of "Align Jaw" (33430) in the running program: the
// command aligns the additional scan onto the buccal view, arranges the
// pair displays and opens the report window (template 198), whose text is
// the report's lines; Escape closes it, which shows the hidden objects
// again, hides the pair displays, switches the labels off and deletes the
// report.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/JawAlignCommands.h"
#include "support/BuccalScans.h"

namespace {

// The report's window among the top-level widgets.
QWidget* ReportWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Align Parts Evaluation")
            return w;
    return nullptr;
}

CORVAView* ActiveView(CORVADoc& doc) { return doc.GetViewSet() ? doc.GetViewSet()->GetActiveView() : nullptr; }

TEST(JawAlignReport, TheReportWindowShowsThePairsAndRestoresTheViewOnClosing)
{
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVADoc& doc = *running->app->GetDocument();
    // The start-up binds all five commands.
    for (const int id : {orvena::scanners::cmd::SegmentBuccalViewParts, orvena::scanners::cmd::AlignJaw,
                         orvena::scanners::cmd::SelectAdditionalScan, orvena::scanners::cmd::EvaluateAlignment,
                         orvena::scanners::cmd::AlignJawByBestPair})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;

    // The buccal view, a second view of it on another raster moved by a
    // known motion, and an object that the pair display hides.
    const orvena::test::BuccalScans scans = orvena::test::MakeBuccalScans();
    CObjTriMesh inPlace = orvena::test::MakeBuccalView(orvena::test::SmallBuccalScans.jawTriangles, 150, 94);
    CObjTriMesh moved = inPlace;
    float centre[3];
    orvena::test::ScanCentre(moved, centre);
    orvena::test::MoveScan(moved, orvena::test::MakeRandomMotion(3u, 15.0f, 5.0f, centre));
    auto* buccal = new CObjTriMesh(scans.buccal);
    doc.AddObject(nullptr, buccal, 0);
    buccal->SetName("buccal");
    auto* additional = new CObjTriMesh(moved);
    doc.AddObject(nullptr, additional, 0);
    additional->SetName("additional");
    auto* marker = new CObjPtCloud;
    CORVAPt p;
    marker->AddPoint(p);
    marker->ComputeBoundingBox();
    doc.AddObject(nullptr, marker, 0);
    marker->SetName("marker");

    // The buccal scan is the only mesh left to choose: taken at once.
    doc.m_nCommandId = orvena::scanners::cmd::AlignJawByBestPair;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {additional};
    ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    orvena::test::Settle();

    // The copy landed where the view lies on the jaw.
    std::vector<CORVAObject*> aligned;
    doc.GetObjects().CollectByStatus("Aligned", aligned);
    ASSERT_EQ(aligned.size(), 1u);
    const auto& copy = static_cast<CObjTriMesh*>(aligned[0])->m_vPoints;
    ASSERT_EQ(copy.size(), inPlace.m_vPoints.size());
    float worst = 0.0f;
    for (size_t k = 0; k < copy.size(); ++k)
        worst = std::max(worst, std::hypot(copy[k].x - inPlace.m_vPoints[k].x, copy[k].y - inPlace.m_vPoints[k].y,
                                           copy[k].z - inPlace.m_vPoints[k].z));
    EXPECT_LT(worst, 0.05f);

    // The window holds the report's text, its end in view.
    ASSERT_EQ(CORVAAlignPartsEvalDlg::OpenReports().size(), 1u);
    const CORVAAlignPartsEvalDlg* report = CORVAAlignPartsEvalDlg::OpenReports().front();
    QPointer<QWidget> window = ReportWindow();
    ASSERT_TRUE(window);
    auto* text = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText().toStdString(), report->GetText());
    const std::vector<std::string> lines = report->GetLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.front(), "********************** Relevant pairs ********************************");
    EXPECT_EQ(lines[lines.size() - 3], "************************   Best Pair   *******************************");
    EXPECT_EQ(lines[lines.size() - 2].rfind("*** Additional part 0, buccal part 0, cor pts = ", 0), 0u)
        << report->GetText();
    EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());

    // The pair display: labels on, only the part displays visible.
    CORVAView* view = ActiveView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetLabelMode());
    EXPECT_EQ(marker->GetVisible(), 0);
    CORVAObject* addDisplay = doc.GetObjects().FindByStatus("AddPart_0");
    CORVAObject* buccalDisplay = doc.GetObjects().FindByStatus("BuccalPart_0");
    ASSERT_NE(addDisplay, nullptr);
    ASSERT_NE(buccalDisplay, nullptr);
    EXPECT_EQ(addDisplay->GetVisible(), 1);
    EXPECT_EQ(addDisplay->m_strLabelText, "A0");
    EXPECT_EQ(buccalDisplay->m_strLabelText, "B0");

    // Escape closes it: everything hidden shows again, the displays hide.
    window->activateWindow();
    QTest::keyClick(window, Qt::Key_Escape);
    // The window deletes itself once the event loop takes its deferred deletion.
    EXPECT_TRUE(orvena::test::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
    EXPECT_TRUE(CORVAAlignPartsEvalDlg::OpenReports().empty());
    EXPECT_FALSE(view->GetLabelMode());
    EXPECT_EQ(marker->GetVisible(), 1);
    EXPECT_EQ(buccal->GetVisible(), 1);
    EXPECT_EQ(addDisplay->GetVisible(), 0);
    EXPECT_EQ(buccalDisplay->GetVisible(), 0);
    EXPECT_TRUE(running->ui.Done());
}

}   // namespace
