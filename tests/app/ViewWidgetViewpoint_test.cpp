// The view widget's camera as a viewpoint record: the record workspace files
// store, reached as the document code reaches it (dynamic_cast of the view).

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <string>

#include "app/CORVAViewWidget.h"
#include "core/CORVAAfxObject.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CStorableVP.h"
#include "platform/testing/TestDoubles.h"

namespace {

// Goes through the CORVAView base on purpose: the cast then has to find the viewpoint interface
// from the view's dynamic type, as it does for callers that hold just a CORVAView.
CViewpointAccess& Access(CORVAViewWidget& view)
{
    auto* access = dynamic_cast<CViewpointAccess*>(static_cast<CORVAView*>(&view));
    EXPECT_NE(access, nullptr);
    return *access;
}

CStorableVP Viewpoint(CORVAViewWidget& view)
{
    CStorableVP vp;
    // A marker value: GetViewpoint has to fill in the camera fields and leave this flag alone.
    vp.m_nStored = 7;
    Access(view).GetViewpoint(vp);
    EXPECT_EQ(vp.m_nStored, 7) << "the stored flag is not the camera's";
    return vp;
}

// Compares the 17 floats of the camera exactly, since a record set and read back should not be
// recomputed. The stored flag is left out.
void ExpectSameCamera(const CStorableVP& a, const CStorableVP& b)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.m_fRight[k], b.m_fRight[k]) << k;
        EXPECT_EQ(a.m_fUp[k], b.m_fUp[k]) << k;
        EXPECT_EQ(a.m_fTowardEye[k], b.m_fTowardEye[k]) << k;
        EXPECT_EQ(a.m_fViewCenter[k], b.m_fViewCenter[k]) << k;
        EXPECT_EQ(a.m_fRotationCenter[k], b.m_fRotationCenter[k]) << k;
    }
    EXPECT_EQ(a.m_fZoom, b.m_fZoom);
    EXPECT_EQ(a.m_fSceneRadius, b.m_fSceneRadius);
}

// Moves every part of the camera away from where it was.
void Navigate(CORVAViewWidget& view)
{
    // The turns, the pan and the zoom are relative, so a second call moves the camera on from
    // where the first left it. The rotation centre is absolute and stays the same on a repeat.
    view.RotateFree(37, -21);
    view.Pan(15, 4);
    view.Zoom(0, 90);
    const float rotationCenter[3] = {4.0f, -2.5f, 11.0f};
    view.SetRotationCenter(rotationCenter);
    view.RotateFree(-12, 8);
}

// Wraps the array so that it can be returned by value.
struct Conversion {
    float world[3];
};

// Converts one fixed client position, so two results differ only if the view's matrices do.
Conversion ClientPoint(const CORVAViewWidget& view)
{
    Conversion c{};
    EXPECT_TRUE(view.ClientToWorld(23.0, 71.0, 0.1, c.world));
    return c;
}

TEST(ViewWidgetViewpoint, SettingAStoredViewpointRestoresTheCameraAndItsProjection)
{
    CORVAViewWidget view(nullptr, nullptr);
    Navigate(view);
    const CStorableVP stored = Viewpoint(view);
    const Conversion before = ClientPoint(view);

    Navigate(view);
    const CStorableVP moved = Viewpoint(view);
    // Shows that the camera really left the stored position; otherwise the restore below would
    // pass without doing anything.
    EXPECT_NE(moved.m_fRight[0], stored.m_fRight[0]);
    EXPECT_NE(moved.m_fViewCenter[1], stored.m_fViewCenter[1]);
    EXPECT_NE(moved.m_fZoom, stored.m_fZoom);

    Access(view).SetViewpoint(stored);
    ExpectSameCamera(Viewpoint(view), stored);
    // The matrices the tools convert with follow at once, before any paint.
    const Conversion after = ClientPoint(view);
    // Compared with a tolerance of a few units in the last place, as the points come out of matrix
    // arithmetic.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(after.world[k], before.world[k]) << k;
}

TEST(ViewWidgetViewpoint, DegenerateOrDamagedRecordsNeverBreakTheCamera)
{
    CORVAViewWidget view(nullptr, nullptr);
    Navigate(view);
    const CStorableVP good = Viewpoint(view);

    // A zero eye vector looking along the X axis is repaired to look along -Y
    // with Z up.
    CStorableVP degenerate = good;
    degenerate.m_fTowardEye[0] = degenerate.m_fTowardEye[1] = degenerate.m_fTowardEye[2] = 0.0f;
    // The up vector is tilted. The repair drops its 0.3 and turns -0.9 into -1, and right x up,
    // (-1, 0, 0) x (0, 0, -1), then gives the eye vector (0, -1, 0) expected below.
    const float right[3] = {-1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.3f, -0.9f};
    std::copy(right, right + 3, degenerate.m_fRight);
    std::copy(up, up + 3, degenerate.m_fUp);
    Access(view).SetViewpoint(degenerate);
    CStorableVP repaired = Viewpoint(view);
    EXPECT_EQ(repaired.m_fTowardEye[1], -1.0f);
    EXPECT_EQ(repaired.m_fRight[0], -1.0f);
    EXPECT_EQ(repaired.m_fUp[2], -1.0f);
    EXPECT_EQ(repaired.m_fUp[1], 0.0f);
    // The repair concerns the axes; the view centre comes through unchanged.
    EXPECT_EQ(repaired.m_fViewCenter[0], good.m_fViewCenter[0]);

    // Not finite anywhere: ignored. Zero radius or zoom: the view keeps its own.
    Access(view).SetViewpoint(good);
    CStorableVP damaged = good;
    damaged.m_fRotationCenter[2] = std::numeric_limits<float>::quiet_NaN();
    // A valid change beside the NaN: if the record were applied in part, the zoom of 3 would show.
    damaged.m_fZoom = 3.0f;
    Access(view).SetViewpoint(damaged);
    ExpectSameCamera(Viewpoint(view), good);

    CStorableVP flat = good;
    flat.m_fSceneRadius = 0.0f;
    flat.m_fZoom = -1.0f;
    // Unlike the NaN case, the rest of this record is taken: the centre moves to 42 while radius
    // and zoom keep their values.
    flat.m_fViewCenter[0] = 42.0f;
    Access(view).SetViewpoint(flat);
    const CStorableVP kept = Viewpoint(view);
    EXPECT_EQ(kept.m_fSceneRadius, good.m_fSceneRadius);
    EXPECT_EQ(kept.m_fZoom, good.m_fZoom);
    EXPECT_EQ(kept.m_fViewCenter[0], 42.0f);
    float world[3];
    EXPECT_TRUE(view.ClientToWorld(10.0, 10.0, 0.1, world));
    EXPECT_TRUE(std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]));
}

TEST(ViewWidgetViewpoint, WorkspaceSavedFromOneViewReopensWithItsCameraInAnother)
{
    orvena::platform::testing::TestServices services;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/camera.ovw").toStdString();

    CORVADoc doc;
    CORVAViewWidget saved(&doc, nullptr);
    Navigate(saved);
    const CStorableVP camera = Viewpoint(saved);
    {
        // Export and import are passed neither document nor view, so the override supplies both.
        // Its block ends before the second pair is set up.
        CORVAAfxObject::ScopedOverride scope(&doc, &saved, nullptr);
        ASSERT_EQ(CORVAExportData().SaveWorkspace(path), 0);
    }

    CORVADoc reopened;
    // This view is never navigated, so a matching camera can only have come from the file.
    CORVAViewWidget view(&reopened, nullptr);
    {
        CORVAAfxObject::ScopedOverride scope(&reopened, &view, nullptr);
        ASSERT_EQ(CORVAImportData().LoadWorkspace(path, false), 0);
    }
    ExpectSameCamera(Viewpoint(view), camera);
}

}   // namespace
