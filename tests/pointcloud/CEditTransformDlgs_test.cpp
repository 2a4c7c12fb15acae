// The docked rotate, scale and translate dialogs: start values, spins as
// direction sources, the wrapped angle, the step sizes, the sampled preview
// markers and when they go; and the rotate and translate commands with
// their dialogs scripted.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPt.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditRotate.h"
#include "pointcloud/CEditTransformDlgs.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::DialogModel;

// n indexed points along x from 0, 0.01 apart.
std::unique_ptr<CObjPointCloud> Line(int n)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (int i = 0; i < n; ++i)
        cloud->AddNewPoint(0.01f * static_cast<float>(i), 0.0f, 0.0f);
    cloud->ComputeBoundingBox();
    return cloud;
}

class TransformDlgTest : public ::testing::Test {
protected:
    // The dialogs draw their preview as marker points in this view, so a count of zero means that
    // no preview is showing.
    size_t Markers() const { return view.GetMarkerPoints().size(); }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAView view;
    // Holds the addresses of doc and view, so it comes after them: it is set up last and taken
    // down first.
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
};

TEST_F(TransformDlgTest, RotateStartsAtTheCentroidAndWrapsTheAngle)
{
    CObjPtCloud cloud;
    // The centroid of the two points is (10, 20, 30). Point 1 starts there and point 2 one unit
    // further along x, at (11, 20, 30), so the starting axis is never of length zero.
    const float a[3] = {9, 19, 29}, b[3] = {11, 21, 31};
    cloud.AddPoint(CORVAPt::At(a));
    cloud.AddPoint(CORVAPt::At(b));
    const std::vector<CORVAObject*> objects = {&cloud};

    CEditRotateDlg up;
    // Set before OnInitDialog, which derives the start values from the objects. The dialog keeps
    // only a pointer, so the list must live at least as long as the dialog.
    up.m_pObjects = &objects;
    up.OnInitDialog();
    EXPECT_EQ(up.GetText(CEditRotateDlg::AngleEdit), "0.0");
    EXPECT_EQ(up.GetText(CEditRotateDlg::Point1Edit[0]), "10.000000");
    EXPECT_EQ(up.GetText(CEditRotateDlg::Point1Edit[2]), "30.000000");
    EXPECT_EQ(up.GetText(CEditRotateDlg::Point2Edit[0]), "11.000000");
    EXPECT_EQ(up.GetText(CEditRotateDlg::Point2Edit[1]), "20.000000");
    up.OnSpin(CEditRotateDlg::AngleSpin, 1);
    EXPECT_EQ(up.GetText(CEditRotateDlg::AngleEdit), "1.0");
    up.OnSpin(CEditRotateDlg::AngleSpin, 1);   // the same position: no step
    EXPECT_EQ(up.GetText(CEditRotateDlg::AngleEdit), "1.0");
    up.SetText(CEditRotateDlg::AngleEdit, "359.5");
    // 359.5 plus one degree is 360.5, which wraps to 0.5. The step starts from the text in the
    // field, not from the last spun value.
    up.OnSpin(CEditRotateDlg::AngleSpin, 2);
    EXPECT_EQ(up.GetText(CEditRotateDlg::AngleEdit), "0.5");

    CEditRotateDlg down;
    down.m_pObjects = &objects;
    down.OnInitDialog();
    // Stepping down from 0 gives -1, which wraps to 359, so the angle stays below a full turn in
    // both directions.
    down.OnSpin(CEditRotateDlg::AngleSpin, -1);
    EXPECT_EQ(down.GetText(CEditRotateDlg::AngleEdit), "359.0");

    const std::vector<CORVAObject*> none;
    CEditRotateDlg empty;
    empty.m_pObjects = &none;
    // Filled before OnInitDialog to show that an empty object list leaves the text alone.
    empty.SetText(CEditRotateDlg::Point1Edit[0], "5");
    empty.OnInitDialog();
    EXPECT_EQ(empty.GetText(CEditRotateDlg::Point1Edit[0]), "5");   // no points: the fields stay
}

TEST_F(TransformDlgTest, RotatePreviewMarksTurnedPointsAndNoneForEqualAxisPoints)
{
    CObjPtCloud cloud;
    const float p[3] = {1, 0, 0};
    cloud.AddPoint(CORVAPt::At(p));
    const std::vector<CORVAObject*> objects = {&cloud};
    {
        // The inner block ends the dialog's life before the last check, which expects its markers
        // to be gone.
        CEditRotateDlg dialog;
        dialog.m_pObjects = &objects;
        dialog.OnInitDialog();
        // The first three texts are point 1 and the last three point 2: the axis runs along +z
        // through the origin.
        const char* axis[6] = {"0", "0", "1", "0", "0", "0"};
        for (int k = 0; k < 3; ++k) {
            dialog.SetText(CEditRotateDlg::Point1Edit[k], axis[k]);
            dialog.SetText(CEditRotateDlg::Point2Edit[k], axis[3 + k]);
        }
        dialog.SetText(CEditRotateDlg::AngleEdit, "89.0");
        // The spin makes the angle 90 and refreshes the preview, so the marker for (1, 0, 0)
        // appears at (0, 1, 0).
        dialog.OnSpin(CEditRotateDlg::AngleSpin, 1);
        ASSERT_EQ(Markers(), 1u);
        EXPECT_NEAR(view.GetMarkerPoints()[0].position[1], 1.0f, 1e-5f);
        EXPECT_EQ(view.GetMarkerPoints()[0].pointSize, 1.0f);

        // Point 2 z stepped up to point 1: no axis, no markers.
        dialog.OnSpin(CEditRotateDlg::Point2Spin[2], 1);
        EXPECT_EQ(dialog.GetText(CEditRotateDlg::Point2Edit[2]), "1.0");
        EXPECT_EQ(Markers(), 0u);
        // Going from position 1 back to 0 counts as a step down. Point 2 returns to z = 0, the
        // axis has a length again and the marker comes back.
        dialog.OnSpin(CEditRotateDlg::Point2Spin[2], 0);
        EXPECT_EQ(Markers(), 1u);
        dialog.SetText(CEditRotateDlg::AngleEdit, "abc");   // not a number: no preview
        dialog.UpdatePreview();
        EXPECT_EQ(Markers(), 0u);
        dialog.SetText(CEditRotateDlg::AngleEdit, " 10x");   // read as "%f" reads it
        dialog.UpdatePreview();
        EXPECT_EQ(Markers(), 1u);
    }
    EXPECT_EQ(Markers(), 0u);   // the markers went with the dialog
}

TEST_F(TransformDlgTest, PreviewSamplesLargeObjects)
{
    struct Case {
        int points;
        size_t markers;
    };
    // The counts follow a stride of points / 5000 in whole numbers, but at least 1. 9999 points
    // give stride 1 and all are marked; 10000 give 2 and 5000 markers; 12000 also give 2, so 6000;
    // 25000 give 5, so 5000 again.
    const Case cases[] = {{9000, 9000}, {9999, 9999}, {10000, 5000}, {12000, 6000}, {25000, 5000}, {1, 1}};
    for (const Case& c : cases) {
        // Declared before the dialog, so the cloud outlives it and its preview in each pass.
        const std::unique_ptr<CObjPointCloud> cloud = Line(c.points);
        const std::vector<CORVAObject*> objects = {cloud.get()};
        CEditTranslateDlg dialog;
        dialog.m_pObjects = &objects;
        dialog.OnInitDialog();
        dialog.UpdatePreview();
        EXPECT_EQ(Markers(), c.markers) << c.points;
    }
}

TEST_F(TransformDlgTest, ScaleAndTranslatePreviewOnlyIndexedAndTriangleClouds)
{
    CObjPtCloud cloud;
    const float p[3] = {1, 2, 3};
    cloud.AddPoint(CORVAPt::At(p));
    CObjTriMesh mesh = orvena::test::MakeCube();
    const std::unique_ptr<CObjPointCloud> indexed = Line(3);   // centroid (0.01, 0, 0)
    // Neither of these two kinds of object gets markers in the scale preview. In the second list
    // only the three indexed points count.
    const std::vector<CORVAObject*> plain = {&cloud, &mesh};
    const std::vector<CORVAObject*> both = {&cloud, indexed.get()};

    CEditShrinkStretchDlg scale;
    scale.m_pObjects = &plain;
    scale.OnInitDialog();
    scale.UpdatePreview();
    EXPECT_EQ(Markers(), 0u);
    // The list is exchanged while the dialog is open; the next preview reads the new one.
    scale.m_pObjects = &both;
    scale.OnKillFocus(CEditShrinkStretchDlg::FactorEdit[0], "3");
    ASSERT_EQ(Markers(), 3u);
    // Scaling works about the centroid: the last point lies at 0.02, which is 0.01 from the centre
    // at 0.01. Factor 3 makes that 0.03, so the marker is at 0.04.
    EXPECT_NEAR(view.GetMarkerPoints()[2].position[0], 0.01f + 3 * 0.01f, 1e-6f);

    scale.OnPreview(false);
    EXPECT_EQ(Markers(), 0u);
    scale.OnSpin(CEditShrinkStretchDlg::FactorSpin[1], 1);   // preview off: the value steps, nothing is marked
    EXPECT_EQ(scale.GetText(CEditShrinkStretchDlg::FactorEdit[1]), "1.100");
    EXPECT_EQ(Markers(), 0u);

    CEditTranslateDlg translate;
    translate.m_pObjects = &both;
    translate.OnInitDialog();
    // Leaving the field takes the text over and refreshes the preview without a separate call. All
    // points lie at z = 0, so the markers move to -1.
    translate.OnKillFocus(CEditTranslateDlg::VectorEdit[2], "-1");
    ASSERT_EQ(Markers(), 3u);
    EXPECT_EQ(view.GetMarkerPoints()[0].position[2], -1.0f);
}

TEST_F(TransformDlgTest, SpinsStepFromTheSteppingValueAndTheExtent)
{
    const std::vector<CORVAObject*> none;
    CEditShrinkStretchDlg scale;
    scale.m_pObjects = &none;
    scale.OnInitDialog();
    scale.OnSpin(CEditShrinkStretchDlg::FactorSpin[0], 1);
    EXPECT_EQ(scale.GetText(CEditShrinkStretchDlg::FactorEdit[0]), "1.100");
    // Leaving the field makes 2 the value that the next step starts from, hence 2.100 below and
    // not 1.200.
    scale.OnKillFocus(CEditShrinkStretchDlg::FactorEdit[0], "2");
    scale.OnSpin(CEditShrinkStretchDlg::FactorSpin[0], 2);
    EXPECT_EQ(scale.GetText(CEditShrinkStretchDlg::FactorEdit[0]), "2.100");
    // The position drops by seven, from 2 to -5, yet the value falls by one step of 0.1. Only the
    // direction of the change counts.
    scale.OnSpin(CEditShrinkStretchDlg::FactorSpin[0], -5);
    EXPECT_EQ(scale.GetText(CEditShrinkStretchDlg::FactorEdit[0]), "2.000");

    auto rod = std::make_unique<CObjPointCloud>(0, 1);   // 50 mm along x
    rod->AddNewPoint(-20, 0, 0);
    rod->AddNewPoint(30, 0, 0);
    rod->ComputeBoundingBox();
    const std::vector<CORVAObject*> one = {rod.get()};
    CEditTranslateDlg translate;
    translate.m_pObjects = &one;
    translate.OnInitDialog();
    // The step is a hundredth of the extent along that axis: 50 / 100 = 0.5.
    translate.OnSpin(CEditTranslateDlg::VectorSpin[0], 1);
    EXPECT_EQ(translate.GetText(CEditTranslateDlg::VectorEdit[0]), "0.500");
    // A rod without extent in y gives a step of zero, so the value stays at 0.000 however often
    // the spin is used.
    translate.OnSpin(CEditTranslateDlg::VectorSpin[1], 1);   // no extent in y
    EXPECT_EQ(translate.GetText(CEditTranslateDlg::VectorEdit[1]), "0.000");

    CEditTranslateDlg empty;
    empty.m_pObjects = &none;
    empty.OnInitDialog();
    // With no objects there is no extent to measure, and the step is a whole unit.
    empty.OnSpin(CEditTranslateDlg::VectorSpin[2], -1);
    EXPECT_EQ(empty.GetText(CEditTranslateDlg::VectorEdit[2]), "-1.000");
}

TEST_F(TransformDlgTest, RotateAndTranslateCommandsAddTurnedAndMovedCopies)
{
    auto* cloud = new CObjPtCloud();
    const float p[3] = {1, 0, 0};
    cloud->AddPoint(CORVAPt::At(p));
    doc.AddObject(nullptr, cloud, 0);
    cloud->SetName("Cloud");
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
    doc.AddObject(nullptr, mesh, 0);
    const std::vector<CORVAObject*> objects = {cloud, mesh};

    // Each expected dialog is scripted before the command that opens it. Returning false stands
    // for Cancel, after which the document still holds its two objects.
    services.ui.ExpectDialog(CEditRotateDlg::IDD, [](DialogModel&) { return false; });
    CEditRotate().OnRotate(objects);
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);

    services.ui.ExpectDialog(CEditRotateDlg::IDD, [](DialogModel& m) {
        const double axis[6] = {0, 0, 1, 0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            m.SetFloat(CEditRotateDlg::Point1Edit[k], axis[k]);
            m.SetFloat(CEditRotateDlg::Point2Edit[k], axis[3 + k]);
        }
        m.SetFloat(CEditRotateDlg::AngleEdit, 90);
        // Keeping the old data leaves both sources in place, so two objects and two copies make
        // four.
        m.SetBool(CEditPreviewDlg::KeepOldDataCheck, true);
        return true;
    });
    CEditRotate().OnRotate(objects);
    ASSERT_EQ(doc.m_Objects.GetCount(), 4);
    // New objects go to the end of the list. The mesh is second in the selection, so its copy is
    // the last one.
    CORVAObject* last = doc.m_Objects.GetFirst();
    while (last->GetNext())
        last = last->GetNext();
    auto* turnedMesh = dynamic_cast<CObjTriMesh*>(last);
    ASSERT_NE(turnedMesh, nullptr);
    EXPECT_EQ(turnedMesh->GetStatus(), "Rotated");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Rotate");
    EXPECT_EQ(Markers(), 0u);

    // Point 2 is set equal to point 1 and the dialog is accepted. The rotation refuses the axis,
    // so no copy is added, and the count of 4 shows that the source was not removed either.
    services.ui.ExpectDialog(CEditRotateDlg::IDD, [](DialogModel& m) {
        for (int k = 0; k < 3; ++k)
            m.SetFloat(CEditRotateDlg::Point2Edit[k], m.GetFloat(CEditRotateDlg::Point1Edit[k]));
        return true;
    });
    CEditRotate().OnRotate({cloud});   // equal axis points: nothing added
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);

    services.ui.ExpectDialog(CEditTranslateDlg::IDD, [](DialogModel& m) {
        m.SetFloat(CEditTranslateDlg::VectorEdit[1], 2.5);
        return true;
    });
    CEditRotate().OnTranslate({cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 4);   // the source left
    // The count is 4 with or without a replacement, since one object goes and one comes. Looking
    // up the id shows that the source really went.
    EXPECT_EQ(doc.m_Objects.FindById(cloud->GetId()), nullptr);
    last = doc.m_Objects.GetFirst();
    while (last->GetNext())
        last = last->GetNext();
    auto* moved = dynamic_cast<CObjPtCloud*>(last);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetStatus(), "Translated");
    // The point started at y = 0, and 2.5 is exact in float, so no tolerance is needed.
    EXPECT_EQ(moved->m_vPoints[0].y, 2.5f);
}

}   // namespace
