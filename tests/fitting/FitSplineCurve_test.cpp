// The "Fit spline curve" command on a document selection, with its dialog
// (template 149) scripted.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FitSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CORVASplineFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/FitCurveDialogs.h"
#include "platform/testing/TestDoubles.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Runs the spline curve command on a small document and checks the curve it adds, the undo step
// and the cancel path. A test adds clouds through the fixture, queues a script for the dialog and
// calls FitSplineCurve, during which the script sets tolerance and end handling and accepts or
// refuses. The results are then read from the document, the undo label and the wait cursor
// counters.
class FitSplineCurveTest : public ::testing::Test {
protected:
    FitSplineCurveTest() : m_override(&doc, nullptr, nullptr) {}

    CObjPtCloud* AddCloud(const std::string& name, int count)
    {
        auto* cloud = new CObjPtCloud;
        // A sine wave with a ripple of 0, 0.1, 0.2 repeating, so the points do not lie on a smooth
        // curve. Forty points span x from 0 to 19.5.
        for (int i = 0; i < count; ++i)
            orvena::test::AddPoint(*cloud, 0.5 * i, 2.0 * std::sin(0.2 * i) + 0.1 * (i % 3), 0.0);
        cloud->SetName(name);
        cloud->SetStatus("Picked");
        doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;

private:
    CORVAAfxObject::ScopedOverride m_override;
};

}   // namespace

TEST_F(FitSplineCurveTest, AddsACurveBesideEveryFittableCloudAndUndoTakesThemOut)
{
    CObjPtCloud* contour = AddCloud("Contour", 40);
    CObjPtCloud* single = AddCloud("Single", 1);
    auto* mesh = new CObjTriMesh;
    mesh->SetName("Crown");
    doc.AddObject(nullptr, mesh, 1);
    services.ui.ExpectDialog(dlg::FitSSplineTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fitting curve...");
        // The opening tolerance is checked before the script replaces it with 0.2.
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::FitSSplineTolerance)), 0.5f);
        EXPECT_FALSE(m.GetBool(dlg::FitSSplineFixedEnds));
        m.SetFloat(dlg::FitSSplineTolerance, 0.2);
        m.SetBool(dlg::FitSSplineFixedEnds, true);
        return true;
    });

    CORVASplineFunc().FitSplineCurve({contour, single, mesh});

    // The one-point cloud and the mesh pass without a message.
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit spline curve");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 1);
    // Three source objects plus one curve, so neither the single point nor the mesh produced
    // anything.
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    CORVAObject* result = doc.GetObjects().GetLast();
    ASSERT_EQ(result->GetKind(), kindSplineCurve);
    EXPECT_EQ(result->GetName(), "Contour");
    EXPECT_EQ(result->GetStatus(), "Fitted spline curve");
    auto* curve = static_cast<CObjSplineCurve*>(result);
    // Two more control points than the 40 input points.
    EXPECT_EQ(curve->m_ControlPoints.GetNumPoints(), 42);
    // "Fixed Ends" came from the dialog.
    const CORVAPt& first = contour->m_vPoints.front();
    const CORVAPt& q = curve->m_ControlPoints.m_vPoints.front();
    // With fixed ends the first control point must equal the first cloud point exactly, hence no
    // tolerance.
    EXPECT_EQ(q.x, first.x);
    EXPECT_EQ(q.y, first.y);
    float box[6];
    curve->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_LE(box[0], 0.0f);
    // The last point has x = 0.5 * 39 = 19.5; the bound leaves half a unit of slack for the fit.
    EXPECT_GE(box[1], 19.0f);
    // The clouds stay.
    EXPECT_EQ(doc.GetObjects().FindById(contour->GetId()), contour);
    EXPECT_EQ(doc.GetObjects().FindById(single->GetId()), single);

    // One Undo must remove the curve and leave the three objects that were added before the
    // command.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        EXPECT_NE(o->GetKind(), kindSplineCurve);
}

TEST_F(FitSplineCurveTest, CancelChangesNothing)
{
    CObjPtCloud* contour = AddCloud("Contour", 20);
    // Serves as a marker: the label stays "Earlier" only if the cancelled command begins no undo
    // step.
    doc.BeginUndoStep("Earlier");
    services.ui.ExpectDialog(dlg::FitSSplineTemplate, [](DialogModel& m) {
        m.SetFloat(dlg::FitSSplineTolerance, 0.1);
        return false;
    });
    CORVASplineFunc().FitSplineCurve({contour});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    // A maximum of 0 shows that the wait cursor is not raised before the dialog has been accepted.
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 0);
}
