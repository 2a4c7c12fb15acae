// The jaw-alignment tool commands in the running program: bound at start-up,
// "Filter" through the window of "Filter Scans", and Undo.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <functional>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "core/CORVAPt.h"
#include "dialogs/CORVAJawAlignFilterForm.h"
#include "document/CORVADispatcher.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/intraoral/CORVAJawAlignDialogs.h"
#include "scanners/intraoral/JawAlignToolCommands.h"

namespace {

using D = CORVAJawAlignFilterDlg;
using orvena::dialogs::CORVAJawAlignFilterForm;
namespace cmd = orvena::scanners::cmd;

void WhenFormOpen(const std::function<void(CORVAJawAlignFilterForm*)>& act)
{
    // Polls from inside the modal loop that Dispatch enters, and so must be armed before it. Until
    // a filter window is the active modal widget, a tick does nothing.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* form = qobject_cast<CORVAJawAlignFilterForm*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

// An ordered scan of a wavy surface, 80 × 80 cells of 0.2 mm.
CObjTriMesh* MakeOrderedScan()
{
    CObjPtCloud cloud;
    for (int r = 0; r < 80; ++r)
        for (int c = 0; c < 80; ++c) {
            // Column and row become millimetres, so both coordinates run from 0 to 79 * 0.2 =
            // 15.8.
            const float x = 0.2f * static_cast<float>(c), y = 0.2f * static_cast<float>(r);
            const float p[3] = {x, y, 0.5f * std::sin(0.4f * x) * std::cos(0.3f * y)};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            // The point's index packs the row into the high 16 bits and the column into the low
            // ones: row 2, column 5 gives 2 * 65536 + 5 = 131077.
            cloud.AddPoint(CORVAPt::At(p, (r << 16) | c, n));
        }
    // Packed like the point indices, but holding the counts, 80 and 80, not the last index 79.
    cloud.m_nScanGridSize = (80 << 16) | 80;
    cloud.ComputeBoundingBox();
    auto* mesh = new CObjTriMesh;
    CORVAMeshPoints().MeshGridCloud(cloud, *mesh, true, -1.0f, false);
    // Copied by hand so that the mesh carries the raster's size as well; the cloud itself ends
    // with this function.
    mesh->m_nScanGridSize = cloud.m_nScanGridSize;
    // A raw heap object: the test hands it to the document and does not delete it.
    return mesh;
}

int CountWithStatus(CORVADoc& doc, const std::string& status)
{
    int n = 0;
    // Walks the document's linked object list and counts exact matches of the status text.
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        n += o->GetStatus() == status ? 1 : 0;
    return n;
}

TEST(JawAlignTools, FilterRunsThroughItsWindowInTheProgram)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    for (int id : {cmd::JawAlignFilter, cmd::JawAlignAlignParts, cmd::JawAlignApplyTrafo})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;

    CORVADoc* doc = app.GetDocument();
    CObjTriMesh* scan = MakeOrderedScan();
    doc->AddObject(nullptr, scan, 1);
    scan->SetName("scan");

    bool opened = false;
    WhenFormOpen([&](CORVAJawAlignFilterForm* form) {
        opened = true;
        EXPECT_EQ(form->windowTitle(), "Filter Scans");
        EXPECT_EQ(form->GetItemText(D::IDC_SMOOTHING_MASK), "3");
        EXPECT_EQ(form->GetItemText(D::IDC_SKIP), "2");
        EXPECT_EQ(form->GetItemText(D::IDC_MESHING_FACTOR), "6");
        EXPECT_EQ(form->GetItemText(D::IDC_MIN_SIZE_SPLIT), "1000");
        // Keeps the source scan in the document. The check after the run calls scan->GetId(), so
        // the pointer must still be alive then.
        form->SetCheck(D::IDC_KEEP_OLD_DATA, 1);
        form->Control<QAbstractButton>(orvena::ui::IDOK)->click();
    });
    ui.ExpectDialog(D::IDD, [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    });
    // Dispatch takes no arguments besides the document, so selection, slot and command id have to
    // be in place before the call.
    doc->m_Selection1 = {scan};
    doc->m_nSelectionSlot = 1;
    doc->m_nCommandId = cmd::JawAlignFilter;
    ASSERT_TRUE(CORVADispatcher::Dispatch(*doc));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    // One selected scan gives exactly one result, counted beside the source, which does not carry
    // this status.
    EXPECT_EQ(CountWithStatus(*doc, "Filtered"), 1);
    EXPECT_EQ(doc->GetObjects().FindById(scan->GetId()), scan);   // kept
    // Undo takes the result out again, which brings the count back from 1 to 0.
    doc->m_Undo.Undo();
    EXPECT_EQ(CountWithStatus(*doc, "Filtered"), 0);
}

}   // namespace
