// The split, reverse and copy commands of the edit functions on a document.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAPoint.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditRotateBlqDlg.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

namespace dlg = orvena::platform::dlg;

// Two 4 x 4 grids one apart, 10 apart from each other.
CObjPointCloud* TwoClusters()
{
    // The caller gets a bare pointer and hands it to the document through Add, so a test does not
    // delete it.
    auto* cloud = new CObjPointCloud(0, 1);
    // The cluster loop is the outermost, so points 0 to 15 lie at x 0 to 3 and points 16 to 31 at
    // x 10 to 13. Neighbours inside a cluster are 1 apart, while the gap between the clusters is
    // 7. The split radii below depend on these two distances.
    for (float x0 : {0.0f, 10.0f})
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                cloud->AddNewPoint(x0 + static_cast<float>(i), static_cast<float>(j), 0.0f);
    cloud->ComputeBoundingBox();
    return cloud;
}

// n record points along x.
CObjPtCloud* Records(int n)
{
    auto* cloud = new CObjPtCloud();
    for (int i = 0; i < n; ++i) {
        CORVAPt p{};
        p.x = static_cast<float>(i);
        cloud->m_vPoints.push_back(p);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

// Runs the commands on a real document while the dialogs, messages and status texts go through the
// test services. A test queues its dialog answers first, then calls the command, and checks with
// Done() that the queue was used up.
class EditPartsCommandTest : public ::testing::Test {
protected:
    // The application object outlives a single test, so m_nKOD is read before the test and written
    // back in the destructor. Without this, one test's dialog answers could change what the next
    // one starts from.
    EditPartsCommandTest() : saved(CORVAApp::GetCurrent()->m_Settings.m_nKOD) {}
    ~EditPartsCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = saved; }

    // Returns the pointer with the type it came in, so that callers can go on filling in the
    // object after it has joined the document.
    template <class Object>
    Object* Add(Object* object, const std::string& name)
    {
        object->SetName(name);
        doc.AddObject(nullptr, object, 0);
        return object;
    }
    void AnswerSplit(bool ok, float factor, bool keep)
    {
        // The lambda runs only when the command opens the dialog, after this method has returned.
        // It therefore has to capture factor, keep and ok by value.
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Split Clouds");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Search radius:");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "* avg. ptdistance");
            // The preset is checked before it is overwritten. A test that splits several times
            // thus also shows that the factor starts at 2 again and does not carry over the last
            // answer.
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 2.0f);
            m.SetFloat(dlg::SingleParamValue, factor);
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return ok;
        });
    }
    void AnswerReverse(bool ok, bool keep)
    {
        // Only the check box and the way the dialog is closed matter here, since reversing needs
        // no number.
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Reverse Direction");
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }

    // The order of these members matters: afx takes the address of doc, so doc must be built
    // first, and on the way out the override ends before the document is destroyed.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    int saved;
};

TEST_F(EditPartsCommandTest, CancelChangesNothing)
{
    CObjPointCloud* cloud = Add(TwoClusters(), "Scan");
    auto* line = Add(new CObjLine(0), "Axis");
    // The label serves as a marker: if a cancelled command began an undo step of its own,
    // "Earlier" would no longer be the current one.
    doc.BeginUndoStep("Earlier");
    // Answers are used in the order they are queued, so the split answer has to come before the
    // reverse answer, like the calls below.
    AnswerSplit(false, 2.0f, false);
    AnswerReverse(false, false);
    CORVAEditFunc func;
    func.OnSplitClouds({cloud});
    func.OnReverseDirection({line});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    // No status text at all means that the commands do not report progress before the dialog has
    // been confirmed.
    EXPECT_TRUE(services.status.Texts(0).empty());
}

TEST_F(EditPartsCommandTest, SplitReplacesTheCloudByNumberedPartsAndUndoBringsItBack)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // Both passes share the fixture's document, so it is emptied to make the object counts
        // below start from zero.
        doc.OnClearAll();
        CObjPointCloud* cloud = Add(TwoClusters(), "Scan");
        cloud->SetDisplayMode(dispPolyline);
        auto* other = Add(Records(3), "Records");   // another kind: passed over
        AnswerSplit(true, 1.5f, keep);
        // The record cloud comes first in the selection, which shows that an unsuitable object
        // does not end the loop over the rest.
        CORVAEditFunc().OnSplitClouds({other, cloud});
        EXPECT_TRUE(services.ui.Done());   // no message for the other kind
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Split Clouds");
        // Two objects plus two parts make 4; without keeping the old data the source leaves and 3
        // remain.
        ASSERT_EQ(doc.GetObjects().GetCount(), keep ? 4 : 3);
        // With keep false the cloud is no longer in the document, yet its id is still read here.
        // That works only because the undo step holds on to the removed object instead of deleting
        // it.
        EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()) != nullptr, keep);
        EXPECT_EQ(doc.GetObjects().FindById(other->GetId()), other);
        std::vector<CObjPointCloud*> parts;
        for (CORVAObject* object = doc.GetObjects().GetFirst(); object; object = object->GetNext())
            if (object != cloud && object != other)
                parts.push_back(dynamic_cast<CObjPointCloud*>(object));
        ASSERT_EQ(parts.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            ASSERT_NE(parts[k], nullptr);
            EXPECT_EQ(parts[k]->GetName(), "Scan");
            // The status counts parts from 1 while the mosaic index counts from 0, so the first
            // part has "Part 1" and index 0.
            EXPECT_EQ(parts[k]->GetStatus(), "Part " + std::to_string(k + 1));
            EXPECT_EQ(parts[k]->GetDisplayMode(), dispPolyline);
            EXPECT_EQ(parts[k]->GetMosaicIndex(), k);
            EXPECT_EQ(parts[k]->GetNumPoints(), 16);
        }
        // Parts come in the order of their points in the source: the first cluster ends at x 3 and
        // the second begins at x 10.
        EXPECT_LT(parts[0]->GetPoint(0)->x, 4.0f);
        EXPECT_GE(parts[1]->GetPoint(0)->x, 10.0f);
        EXPECT_EQ(services.status.Texts(0).back(), "Ready");
        doc.m_Undo.Undo();
        // One undo gives the same two objects in both passes. It removes the parts, and with keep
        // false it also puts the source back under its old id.
        ASSERT_EQ(doc.GetObjects().GetCount(), 2);
        EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), cloud);
        EXPECT_EQ(cloud->GetNumPoints(), 32);
    }
}

TEST_F(EditPartsCommandTest, SplitRadiiAsTable)
{
    // Factor of the average point distance (1 here) -> parts added.
    struct Case {
        float factor;
        int added;
    };
    // Radius 0.5 reaches no neighbour, so each of the 32 points is its own part. Radius 1.5 joins
    // points 1 apart but not across the gap of 7, which gives 2. Radius 20 spans everything, so
    // there is a single part and the source stays although keep is false.
    const Case cases[] = {{0.5f, 32}, {1.5f, 2}, {20.0f, 0}};   // one part adds nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        doc.OnClearAll();
        CObjPointCloud* cloud = Add(TwoClusters(), "Scan");
        AnswerSplit(true, c.factor, false);
        CORVAEditFunc().OnSplitClouds({cloud});
        const int expected = c.added == 0 ? 1 : c.added;
        ASSERT_EQ(doc.GetObjects().GetCount(), expected);
        if (c.added == 0) {
            EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
            EXPECT_EQ(cloud->GetNumPoints(), 32);
            EXPECT_TRUE(doc.m_Undo.GetCreatedIds().empty());
        } else {
            EXPECT_EQ(doc.GetObjects().GetLast()->GetStatus(), "Part " + std::to_string(c.added));
        }
    }
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(EditPartsCommandTest, ReversingSwapsEndsKeepsTheRestAndTwiceRestores)
{
    auto* line = Add(new CObjLine(0), "Axis");
    line->SetStartPoint(1.0f, 2.0f, 3.0f);
    line->SetEndPoint(4.0f, 5.0f, 6.0f);
    auto* cylinder = Add(new CObjCylinder(0), "Hole");
    cylinder->SetBaseCenter(0.0f, 0.0f, 0.0f);
    cylinder->SetTopCenter(0.0f, 0.0f, 7.0f);
    cylinder->SetRadius(2.5f);
    cylinder->AppendValuePair(0.5f, 1.5f);
    auto* sphere = Add(new CObjSphere(0), "Ball");
    AnswerReverse(true, false);
    // The sphere has no two ends to swap. It stands between the others to show that it is skipped
    // and that the cylinder after it is still handled.
    CORVAEditFunc().OnReverseDirection({line, sphere, cylinder});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Reverse Direction");
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_EQ(doc.GetObjects().FindById(sphere->GetId()), sphere);
    // Ids count up by one: with the line at n, the cylinder has n + 1 and the sphere n + 2, so the
    // first result gets n + 3.
    auto* reversedLine = dynamic_cast<CObjLine*>(doc.GetObjects().FindById(line->GetId() + 3));
    auto* reversedCylinder = dynamic_cast<CObjCylinder*>(doc.GetObjects().GetLast());
    ASSERT_NE(reversedLine, nullptr);
    ASSERT_NE(reversedCylinder, nullptr);
    float x, y, z;
    reversedLine->GetStartPoint(x, y, z);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(z, 6.0f);
    reversedLine->GetEndPoint(x, y, z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(reversedLine->GetName(), "Axis");
    EXPECT_EQ(reversedLine->GetStatus(), "Reversed");
    reversedCylinder->GetBaseCenter(x, y, z);
    EXPECT_EQ(z, 7.0f);
    reversedCylinder->GetTopCenter(x, y, z);
    EXPECT_EQ(z, 0.0f);
    EXPECT_EQ(reversedCylinder->GetRadius(), 2.5f);
    // Only the end points are swapped; the value pair keeps its order.
    EXPECT_EQ(reversedCylinder->GetValuePairs(), (std::vector<float>{0.5f, 1.5f}));

    // Again, keeping the first results: the ends are back where they started.
    AnswerReverse(true, true);
    CORVAEditFunc().OnReverseDirection({reversedLine});
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    auto* twice = dynamic_cast<CObjLine*>(doc.GetObjects().GetLast());
    ASSERT_NE(twice, nullptr);
    twice->GetStartPoint(x, y, z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    twice->GetEndPoint(x, y, z);
    EXPECT_EQ(z, 6.0f);
    doc.m_Undo.Undo();
    // Only the second reversal is undone, so its one result goes and the three objects left by the
    // first remain.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(EditPartsCommandTest, CopyObjectsAddsCopiesInOneUndoStep)
{
    auto* cloud = Add(Records(5), "Dots");
    auto* line = Add(new CObjLine(0), "Axis");
    line->SetEndPoint(1.0f, 0.0f, 0.0f);
    // The null entry is skipped without an error: the call still returns 0 and both real objects
    // are copied.
    EXPECT_EQ(CORVAEditFunc().CopyObjects({cloud, nullptr, line}), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Copy Objects");
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    // The line was added last, so the next id belongs to the first copy, that of the cloud. The
    // null entry after it uses up no object.
    auto* copy = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindById(line->GetId() + 1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetNumPoints(), 5);
    EXPECT_EQ(copy->GetStatus(), "Copied");
    EXPECT_EQ(services.status.Texts(0).front(), "Copying...");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

// Points (160 + 10, y, 736) turned about the vertical axis through
// (160, 0, 736) by 0, 90, 180 and 270 degrees land on these x and z.
TEST_F(EditPartsCommandTest, RotateCloudsTurnsEachCloudByItsIndex)
{
    using Blq = CEditRotateBlqDlg;
    struct Case {
        const char* name;
        float x, z;   // where (170, y, 736) ends, turned about the direction (160, 0, 736) - (160, 1, 736)
    };
    // The digit in the name sets the turn as (digit - 1) times the angle, here 90 degrees: ducks3
    // turns by 180, which takes the offset of 10 in x to -10 and so x to 150. The digits are out
    // of order on purpose of the check: the place in the selection must not count.
    const Case cases[] = {
        {"ducks1-3d", 170.0f, 736.0f}, {"ducks3-3d", 150.0f, 736.0f},
        {"scan", 150.0f, 736.0f},   // no index: the one before
        {"ducks2-3d", 160.0f, 746.0f}, {"ducks4-3d", 160.0f, 726.0f},
    };
    std::vector<CORVAObject*> selection;
    std::vector<CObjPtCloud*> sources;
    for (const Case& c : cases) {
        CObjPtCloud* cloud = Records(1);
        cloud->m_vPoints[0].x = 170.0f;
        cloud->m_vPoints[0].y = 5.0f;
        cloud->m_vPoints[0].z = 736.0f;
        // A value other than zero, so that the check on the results can tell a cleared normal from
        // one that was merely copied.
        cloud->m_vPoints[0].nz = 1.0f;
        cloud->SetDisplayMode(dispPolyline);
        sources.push_back(Add(cloud, c.name));
        selection.push_back(cloud);
    }
    auto* line = Add(new CObjLine(0), "Axis");   // another kind: passed over
    selection.push_back(line);
    services.ui.ExpectDialog(Blq::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "BLQ Rotate");
        // The preset divides by the whole selection of five clouds and one line, although the line
        // is not rotated.
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Blq::IDC_DELTA_ANGLE)), 60.0f);   // 360 / 6 objects
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Blq::IDC_X)), 160.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Blq::IDC_Z)), 736.0f);
        m.SetFloat(Blq::IDC_DELTA_ANGLE, 90.0);
        return true;
    });
    CORVAEditFunc().OnRotateClouds(selection);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Rotate Clouds");
    ASSERT_EQ(doc.GetObjects().GetCount(), 6);
    // The five sources have left and their results were appended, so the line moves to the front
    // and the results follow in selection order.
    EXPECT_EQ(doc.GetObjects().GetFirst(), line);
    CORVAObject* object = line->GetNext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rotated = dynamic_cast<CObjPtCloud*>(object);
        ASSERT_NE(rotated, nullptr);
        EXPECT_EQ(rotated->GetName(), c.name);
        EXPECT_EQ(rotated->GetStatus(), "Rotated");
        EXPECT_EQ(rotated->GetDisplayMode(), dispPolyline);
        ASSERT_EQ(rotated->GetNumPoints(), 1);
        const CORVAPt& p = rotated->m_vPoints[0];
        // At coordinates near 736 neighbouring float values are about 0.00006 apart, and the sine
        // and cosine add rounding, so x and z need a wider tolerance than y.
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        EXPECT_NEAR(p.y, 5.0f, 1e-5f);
        EXPECT_NEAR(p.z, c.z, 1e-3f);
        // This holds for ducks1 too, which turns by 0 degrees and would keep nz at 1 if the normal
        // were rotated. The results therefore start with nz cleared.
        EXPECT_EQ(p.nz, 0.0f);
        object = object->GetNext();
    }
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 6);
    for (CObjPtCloud* source : sources) {
        EXPECT_EQ(doc.GetObjects().FindById(source->GetId()), source);
        // The sources still have their old coordinates, so the command turned copies and not the
        // points in place.
        EXPECT_EQ(source->m_vPoints[0].x, 170.0f);
    }
}

TEST_F(EditPartsCommandTest, RotateCloudsCancelAndAnUnusableAngle)
{
    using Blq = CEditRotateBlqDlg;
    CObjPtCloud* cloud = Add(Records(3), "ducks2-3d");
    doc.BeginUndoStep("Earlier");
    services.ui.ExpectDialog(Blq::IDD, [](orvena::platform::DialogModel&) { return false; });
    CORVAEditFunc().OnRotateClouds({cloud});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
    // An angle that is no number: the message, and the cloud stays.
    services.ui.ExpectDialog(Blq::IDD, [](orvena::platform::DialogModel& m) {
        // NaN passes through the dialog as a confirmed answer, so the command itself has to refuse
        // it for each cloud.
        m.SetFloat(Blq::IDC_DELTA_ANGLE, std::nan(""));
        return true;
    });
    services.ui.ExpectMessage("Error in ducks2-3d Object ducks2-3d");
    CORVAEditFunc().OnRotateClouds({cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
    EXPECT_EQ(cloud->m_vPoints[2].x, 2.0f);
}

}   // namespace
