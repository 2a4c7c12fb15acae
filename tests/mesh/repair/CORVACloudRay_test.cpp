// The split of clouds into the points seen past a mesh and the hidden ones:
// the rays on their own (thread counts included) and the command on a
// document with a scripted dialog and a view.
#include "mesh/repair/CORVACloudRay.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/StandardDialogs.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/OneProcessor.h"

namespace {

using namespace orvena::test;
using orvena::platform::DialogModel;
namespace dlg = orvena::platform::dlg;

// A cloud over [-2, 12]^2 at the heights, in rows of `step`; the plate of
// MakeGrid(10, 10) covers [0, 10]^2 at z = 0.
std::unique_ptr<CObjPtCloud> Layer(float z, float step)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    // Points sit in the middle of each step. With step 1 they run from -1.5 to 11.5, which gives
    // 14 per axis and 196 in all, 10 x 10 = 100 of them over the plate. None of the steps used
    // here puts a point on the plate's border.
    for (float x = -2.0f + 0.5f * step; x < 12.0f; x += step)
        for (float y = -2.0f + 0.5f * step; y < 12.0f; y += step) {
            CORVAPt p;
            p.x = x;
            p.y = y;
            p.z = z;
            // The count is read before the point is added, so tags run 0, 1, 2 and so on and later
            // reveal whether a split kept the order.
            p.tag = cloud->GetNumPoints();
            cloud->AddPoint(p);
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

bool Over(const CORVAPt& p) { return p.x > 0.0f && p.x < 10.0f && p.y > 0.0f && p.y < 10.0f; }

std::vector<int32_t> Tags(const CObjPtCloud& cloud)
{
    std::vector<int32_t> tags;
    for (const CORVAPt& p : cloud.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

TEST(SeparateVisiblePoints, PointsUnderThePlateAreHiddenOthersSeenInSourceOrder)
{
    CObjTriMesh plate = MakeGrid(10, 10);
    const std::unique_ptr<CObjPtCloud> below = Layer(-1.0f, 0.7f);
    // The direction runs from a cloud point towards the viewer: +z sends the rays from z = -1 into
    // the plate at z = 0, while -z leads away from it, so the second row expects an empty hidden
    // part.
    struct Row {
        float direction[3];
        bool hiddenOverPlate;
    } rows[] = {{{0.0f, 0.0f, 1.0f}, true}, {{0.0f, 0.0f, -1.0f}, false}};
    for (const Row& row : rows) {
        CObjPtCloud visible, invisible;
        ASSERT_EQ(CORVACloudRay().SeparateVisiblePoints(*below, visible, invisible, plate, row.direction), 0);
        EXPECT_EQ(visible.GetNumPoints() + invisible.GetNumPoints(), below->GetNumPoints());
        for (const CORVAPt& p : invisible.m_vPoints)
            EXPECT_TRUE(Over(p) && row.hiddenOverPlate) << p.x << " " << p.y;
        for (const CORVAPt& p : visible.m_vPoints)
            EXPECT_TRUE(!Over(p) || !row.hiddenOverPlate) << p.x << " " << p.y;
        for (const CObjPtCloud* part : {&visible, &invisible}) {
            const std::vector<int32_t> tags = Tags(*part);
            EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
        }
    }
    EXPECT_GT(plate.GetAverageEdgeLength(), 0.0f);
    EXPECT_NE(plate.m_pMeshGrid, nullptr);
}

TEST(SeparateVisiblePoints, OneThreadAndAllThreadsGiveTheSameClouds)
{
    CObjTriMesh plate = MakeWavyGrid(40, 40, 0.25f, 0.3f);
    const std::unique_ptr<CObjPtCloud> cloud = Layer(-0.1f, 0.06f);   // above the parallel threshold
    // A smaller cloud would make the comparison of thread counts pointless. A step of 0.06 gives
    // about 233 points per axis, some 54,000 in all.
    ASSERT_GE(cloud->GetNumPoints(), CORVACloudRay::ParallelThreshold);
    const float direction[3] = {0.3f, 0.1f, 0.948683f};
    std::vector<std::vector<int32_t>> runs;
    const int all = omp_get_max_threads();
    for (int threads : {1, all, -all}) {
        // A negative count: all threads pinned to one processor, as under taskset.
        std::optional<orvena::test::OneProcessor> pinned;
        if (threads < 0)
            pinned.emplace();
        omp_set_num_threads(std::abs(threads));
        CObjPtCloud visible, invisible;
        ASSERT_EQ(CORVACloudRay().SeparateVisiblePoints(*cloud, visible, invisible, plate, direction), 0);
        std::vector<int32_t> tags = Tags(visible);
        // No tag is negative, so -1 marks where the visible part ends. Without it, visible 0, 1
        // with hidden 2 would look the same as visible 0 with hidden 1, 2.
        tags.push_back(-1);
        for (int32_t t : Tags(invisible))
            tags.push_back(t);
        runs.push_back(tags);
    }
    // The thread count outlives this test, so the former value is put back.
    omp_set_num_threads(all);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

// Holds a document with the plate and a view looking down on it. A test queues a dialog answer,
// runs the command and then reads the object list. The order of the members matters: afx takes the
// address of doc, so doc must be built before it and outlive it.
class ShootCloudRayTest : public ::testing::Test {
protected:
    ShootCloudRayTest()
    {
        ray.m_pView = &view;
        ray.m_pMonitor = log.Monitor();
        Look(1.0f);
        plate = new CObjTriMesh(MakeGrid(10, 10));
        doc.AddObject(nullptr, plate, 0);
        plate->SetName("Plate");
    }
    // Looking down from +z (sign 1) or up from -z (sign -1).
    void Look(float sign)
    {
        // Turning up and eye together keeps the axes right-handed: right x up is (0, 0, sign) for
        // both signs.
        const float r[3] = {1.0f, 0.0f, 0.0f}, u[3] = {0.0f, sign, 0.0f}, e[3] = {0.0f, 0.0f, sign};
        ASSERT_TRUE(view.SetViewAxes(r, u, e));
    }
    CObjPtCloud* AddCloud(std::unique_ptr<CObjPtCloud> cloud, const std::string& name)
    {
        CObjPtCloud* raw = cloud.release();
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        // The tests look for this mode again in the parts, which must take it over from their
        // source.
        raw->SetDisplayMode(7);
        return raw;
    }
    void Answer(bool ok, bool keep)
    {
        // This must be queued before the command runs. The returned flag stands for OK or Cancel.
        log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [ok, keep](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Shoot Cloud Ray");
            EXPECT_FALSE(m.GetBool(dlg::KeepOldDataCheck));
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }

    LogCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAView view;
    CORVACloudRay ray;
    CObjTriMesh* plate = nullptr;
};

TEST_F(ShootCloudRayTest, SplitsEachCloudNamedByItsPlaceAndUndoBringsTheSourcesBack)
{
    CObjPtCloud* above = AddCloud(Layer(1.0f, 1.0f), "Above");
    CObjPtCloud* below = AddCloud(Layer(-1.0f, 1.0f), "Below");
    Answer(true, false);
    ray.OnShootCloudRay(plate, {above, below});
    EXPECT_TRUE(log.services.ui.Done());
    std::string label;
    ASSERT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Separate visible and invisible cloud");
    const std::vector<CORVAObject*> objects = Objects();
    // The plate and three parts remain, as the sources go when the box stays unchecked. Nothing
    // hides the cloud above the plate, so no empty "Invisible Cloud 0" is added. The number is the
    // source's place in the list passed in, and the second cloud's 196 points split into 96 + 100.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0], plate);
    struct Expected {
        const char* name;
        unsigned colour;
        int points;
    } expected[] = {{"Visible Cloud 0", 65280, 196}, {"Visible Cloud 1", 65280, 96}, {"Invisible Cloud 1", 255, 100}};
    for (int i = 0; i < 3; ++i) {
        auto* part = dynamic_cast<CObjPtCloud*>(objects[i + 1]);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetName(), expected[i].name);
        EXPECT_EQ(part->GetColor(), expected[i].colour);
        EXPECT_EQ(part->GetNumPoints(), expected[i].points) << expected[i].name;
        EXPECT_EQ(part->GetStatus(), "generated");
        EXPECT_EQ(part->GetDisplayMode(), 7);
    }
    EXPECT_TRUE(log.Contains("clouds separated")) << log.Text();

    doc.m_Undo.Undo();
    // The pointers are compared, so undo must bring back the source objects themselves and in
    // their old order.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{plate, above, below}));
}

TEST_F(ShootCloudRayTest, KeepOldDataViewTurnsAndCancel)
{
    CObjPtCloud* below = AddCloud(Layer(-1.0f, 1.0f), "Below");
    Answer(false, true);
    ray.OnShootCloudRay(plate, {below});
    std::string label;
    // A label result of -1 means that there is no undo step: Cancel leaves no trace, although the
    // keep box was set.
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);

    // Seen from below the whole layer is visible: no empty hidden part.
    Look(-1.0f);
    Answer(true, true);
    ray.OnShootCloudRay(plate, {below});
    EXPECT_TRUE(log.services.ui.Done());
    std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1], below);
    EXPECT_EQ(objects[2]->GetName(), "Visible Cloud 0");
    EXPECT_EQ(static_cast<CObjPtCloud*>(objects[2])->GetNumPoints(), 196);
}

TEST_F(ShootCloudRayTest, AFailedSplitIsReportedAddsNothingAndKeepsTheCloud)
{
    CObjPtCloud* below = AddCloud(Layer(-1.0f, 1.0f), "Below");
    // A corner index 5 past the point count makes the split fail. Both output clouds must then be
    // empty, not half filled.
    plate->m_vTriangles[3].i2 = plate->GetNumPoints() + 5;
    CObjPtCloud visible, invisible;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(ray.SeparateVisiblePoints(*below, visible, invisible, *plate, up), -1);
    EXPECT_EQ(visible.GetNumPoints() + invisible.GetNumPoints(), 0);

    Answer(true, false);
    log.services.ui.ExpectMessage("Error in Separate visible and invisible cloud Object Below");
    ray.OnShootCloudRay(plate, {below});
    EXPECT_TRUE(log.services.ui.Done());
    // The keep box was unchecked, yet the source stays, because a failed split has produced
    // nothing to replace it.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{plate, below}));
}

}   // namespace
