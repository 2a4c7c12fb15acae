// Two overlapping jaw scans through the scan commands in the running program,
// as a technician meets them: Merge Scans, Filter Cloud with all four stages
// and Convex Hull through the dispatcher, each form filled in and confirmed
// with its OK button, Undo after the merge bringing the scans back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "core/NumericLocale.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/ScanProcessingDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"
#include "support/SyntheticJaw.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::ui::ControlName;

// Drives one growing document through three scan commands and checks what each leaves behind. The
// helpers fill form fields by control id, and a timer-driven answerer works inside the modal loop
// that a dispatched command opens, so it has to exist before the command runs. Command number and
// selection travel in the document itself, and the dispatcher takes both from there. The stages
// depend on each other: the merge's result is the filter's input, and the filter's result is the
// hull's.
constexpr int kMergeScans = 33559, kFilterCloud = 33560, kConvexHull = 33547;

void SetText(QWidget* form, int id, double value)
{
    auto* edit = form->findChild<QLineEdit*>(ControlName(id));
    ASSERT_NE(edit, nullptr) << id;
    // A disabled field would still take setText, so this check is what shows that the stage owning
    // the field was switched on first.
    EXPECT_TRUE(edit->isEnabled()) << id;
    edit->setText(QString::fromStdString(NumericLocale::Format("%g", value)));
}

// Clicks instead of calling setChecked, so that the form's click handlers run as they do for a
// user. A box already in the wanted state is left alone, since a click would flip it.
void SetCheck(QWidget* form, int id, bool on)
{
    auto* box = form->findChild<QAbstractButton*>(ControlName(id));
    ASSERT_NE(box, nullptr) << id;
    if (box->isChecked() != on)
        box->click();
}

// Answers each modal form by its template with the given filling, takes its
// picture and presses OK; counts the forms answered.
class FormAnswers {
public:
    explicit FormAnswers(std::map<int, std::function<void(QWidget*)>> fill) : m_fill(std::move(fill))
    {
        // The connection has no context object, but it ends with m_timer, which is a member, so
        // the captured this cannot outlive the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A form stays the active modal widget until its loop ends. Remembering it before
            // filling keeps a later tick from filling and confirming it a second time.
            if (!d || d == m_last)
                return;
            m_last = d;
            // A form whose template is not in the map is still confirmed below but not counted, so
            // the tests compare the count with 1.
            for (auto& [templateId, fill] : m_fill)
                if (d->objectName() == QStringLiteral("dlg_%1").arg(templateId)) {
                    fill(d);
                    orvena::test::ShootScreen("scan_form_" + std::to_string(templateId), d, d->frameGeometry());
                    ++answered;
                }
            // One of the two branches must end the form. Otherwise its modal loop would go on and
            // the command would not return to the test.
            auto* ok = d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK));
            if (ok)
                ok->click();
            else
                d->reject();
        });
        m_timer.start(20);
    }

    int answered = 0;

private:
    std::map<int, std::function<void(QWidget*)>> m_fill;
    QTimer m_timer;
    QDialog* m_last = nullptr;
};

// Lists the objects in document order. The pointers are borrowed, and comparing them tests
// identity, not equal content.
std::vector<CORVAObject*> ObjectsOf(CORVADoc* doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        objects.push_back(o);
    return objects;
}

// Returns after the command's form has been closed, so the caller can check the count and the
// document on the next line.
void RunCommand(CORVADoc* doc, int command, std::vector<CORVAObject*> selection)
{
    doc->m_Selection1 = std::move(selection);
    doc->m_nCommandId = command;
    DispatchCommand(doc);
}

TEST(ScanPipeline, TwoJawScansMergeFilterAndGetTheirHull)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();

    // Two scans of the jaw with its normals, overlapping across x = 0.
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    std::vector<CObjPtCloud*> scans;
    int scanPoints = 0;
    // For side -1 the test keeps x < 6, for side +1 it keeps x > -6. A point at x = 2 therefore
    // lands in both scans, one at x = 10 only in the right one. The shared band is 12 wide, and
    // its points count twice in scanPoints.
    for (const float side : {-1.0f, 1.0f}) {
        auto* scan = new CObjPtCloud;
        for (const CORVAPt& p : jaw.m_vPoints)
            if (side * p.x > -6.0f)
                scan->AddPoint(p);
        scan->m_bHasNormals = 1;
        scan->ComputeBoundingBox();
        scan->SetName(side < 0.0f ? "Left" : "Right");
        doc->AddObject(nullptr, scan, 0);
        scans.push_back(scan);
        scanPoints += scan->GetNumPoints();
    }
    doc->UpdateAllViews(0);
    // The radii typed into the forms are multiples of this distance, so they follow the density of
    // the jaw mesh if its point count changes.
    const float spacing = scans[0]->GetAveragePointDistance();

    const auto mergeForm = [&](QWidget* form) {
        SetCheck(form, dlg::SPMergeScansRemoveOverlaps, true);
        SetText(form, dlg::SPMergeScansMergeRadius, 0.6 * spacing);
        SetText(form, dlg::SPMergeScansCylinderLength, 0.5);
        // With the old data not kept, the merged cloud takes the place of both scans, hence the
        // single object expected afterwards.
        SetCheck(form, dlg::SPMergeScansKeepOldData, false);
    };
    {
        FormAnswers answers({{dlg::SPMergeScansTemplate, mergeForm}});
        RunCommand(doc, kMergeScans, {scans[0], scans[1]});
        EXPECT_EQ(answers.answered, 1);
    }
    ASSERT_EQ(ObjectsOf(doc).size(), 1u);
    EXPECT_EQ(ObjectsOf(doc)[0]->GetStatus(), "Merged");
    CMainFrame* frame = running->app->GetMainFrame();
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    // Undo has to bring back the very same objects, not copies, because the second merge below
    // selects them through the same pointers.
    EXPECT_EQ(ObjectsOf(doc), (std::vector<CORVAObject*>{scans[0], scans[1]}));

    {
        FormAnswers answers({{dlg::SPMergeScansTemplate, mergeForm}});
        RunCommand(doc, kMergeScans, {scans[0], scans[1]});
        EXPECT_EQ(answers.answered, 1);
    }
    ASSERT_EQ(ObjectsOf(doc).size(), 1u);
    auto* merged = dynamic_cast<CObjPtCloud*>(ObjectsOf(doc)[0]);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->m_bHasNormals, 1);
    // The scans share points in the band around x = 0, so a merge that merely joined them would
    // reach scanPoints and fail here.
    EXPECT_LT(merged->GetNumPoints(), scanPoints);
    // Noted before filtering, because the filter replaces the merged cloud and its pointer is not
    // used after that.
    const int mergedPoints = merged->GetNumPoints();

    {
        FormAnswers answers({{dlg::SPFilterCloudTemplate, [&](QWidget* form) {
                                  // The four stages are ticked before the numbers are typed, as
                                  // SetText expects each field to be enabled.
                                  for (int id : {dlg::SPFilterCloudRemoveOutliers, dlg::SPFilterCloudSpaceSampling,
                                                 dlg::SPFilterCloudSmoothing, dlg::SPFilterCloudMedianSampling})
                                      SetCheck(form, id, true);
                                  SetText(form, dlg::SPFilterCloudGrowRadius, 3.0 * spacing);
                                  SetText(form, dlg::SPFilterCloudNumberOfPoints, 100);
                                  SetText(form, dlg::SPFilterCloudSpaceRadius, 1.2 * spacing);
                                  SetText(form, dlg::SPFilterCloudSpaceCylinderLength, 0.5);
                                  SetText(form, dlg::SPFilterCloudSmoothRadius, 2.0 * spacing);
                                  SetText(form, dlg::SPFilterCloudSmoothCylinderLength, 0.5);
                                  SetText(form, dlg::SPFilterCloudIterations, 2);
                                  SetText(form, dlg::SPFilterCloudMaxDeviation, 0.05);
                                  SetText(form, dlg::SPFilterCloudMedianRadius, 2.0 * spacing);
                              }}});
        RunCommand(doc, kFilterCloud, {merged});
        EXPECT_EQ(answers.answered, 1);
    }
    ASSERT_EQ(ObjectsOf(doc).size(), 1u);
    auto* filtered = dynamic_cast<CObjPtCloud*>(ObjectsOf(doc)[0]);
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->GetStatus(), "Filtered");
    EXPECT_EQ(filtered->m_bHasNormals, 1);
    EXPECT_GT(filtered->GetNumPoints(), 50);
    // The bounds catch both failures of the filter: a cloud eaten away to 50 points or fewer, and
    // one hardly thinned at all.
    EXPECT_LT(filtered->GetNumPoints(), mergedPoints / 2);

    {
        // The form is confirmed with its defaults. The filtered cloud stays, and the hull follows
        // it as the second object.
        FormAnswers answers({{dlg::KeepOldDataTemplate, [](QWidget*) {}}});
        RunCommand(doc, kConvexHull, {filtered});
        EXPECT_EQ(answers.answered, 1);
    }
    ASSERT_EQ(ObjectsOf(doc).size(), 2u);
    auto* hull = dynamic_cast<CObjPtCloud*>(ObjectsOf(doc)[1]);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetStatus(), "Convex Hull");
    EXPECT_TRUE(hull->m_cDrawFlags & CObjPtCloud::drawClosed);
    // A closed outline needs at least three points to enclose an area.
    EXPECT_GE(hull->GetNumPoints(), 3);
    EXPECT_EQ(hull->GetDisplayMode(), 5);

    doc->UpdateAllViews(0);
    orvena::test::Settle(100);
    orvena::test::ShootScreen("scan_pipeline", frame);
}

}   // namespace
