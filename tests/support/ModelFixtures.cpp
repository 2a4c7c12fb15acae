/*
 * Builds a jaw with two stumps on its ridge and a closed line around each, then copies that scene
 * into a document. The highest vertex on either side of the jaw, lowered by kSink, becomes a base
 * point, and the stump and its line are both shifted to it so that they share one axis. Equal
 * indices in the bases, stumps and preplines of ModelScene belong together.
 */
#include "support/ModelFixtures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "objects/document/CORVADoc.h"
#include "support/StumpShapes.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kPreplinePoints = 100;
// The stump's base sits this far below the ridge top it stands on.
constexpr float kSink = 2.0f;

// The highest jaw vertex on one side of x = 0.
std::array<float, 3> RidgeTop(const CObjTriMesh& jaw, bool left)
{
    // Comes back unchanged, with z = -1e30, when no vertex lies beyond 8 on the asked side. Of
    // equally high vertices the first wins.
    std::array<float, 3> best{0.0f, 0.0f, -1e30f};
    for (const CORVAPt& p : jaw.m_vPoints)
        if ((left ? p.x < -8.0f : p.x > 8.0f) && p.z > best[2])
            best = {p.x, p.y, p.z};
    return best;
}

CObjTriMesh MakeStump(float cx, float cy, float baseZ, int triangles)
{
    StumpShape shape;
    // With two triangles per cell, 5000 triangles give sqrt(10000) = 100 columns and 5000 / 200 =
    // 25 rows. The minimums of 24 and 8 can push a small request above its count.
    const int around = std::max(24, static_cast<int>(std::sqrt(static_cast<float>(triangles) * 2.0f)));
    const int rows = std::max(8, triangles / (2 * around));
    const float profile = StumpShape::TopHeight + 4.5f;
    CObjTriMesh stump = MakeStumpMesh(shape, around, profile / static_cast<float>(rows));
    // Cut off below the ragged border.
    for (CORVAMeshTri& t : stump.m_vTriangles) {
        t.tag = 0;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = stump.m_vPoints[t.Corner(k)];
            // The angle is about the stump's own axis, so this test has to precede the shift to
            // the base. One corner below the curve drops the whole triangle.
            if (p.z < StumpBorderHeight(std::atan2(p.y, p.x)))
                t.tag = -1;
        }
    }
    stump.PurgeDeletedTriangles();
    stump.RemoveUnusedVertices();
    for (CORVAPt& p : stump.m_vPoints) {
        p.x += cx;
        p.y += cy;
        p.z += baseZ;
    }
    stump.UpdateNormals(false);
    stump.ComputeBoundingBox();
    return stump;
}

CObjPtCloud MakePrepline(float cx, float cy, float baseZ)
{
    CObjPtCloud line;
    for (int i = 0; i < kPreplinePoints; ++i) {
        // Steps of 3.6 degrees end at 356.4, so the first point is not repeated.
        const float a = 2.0f * kPi * static_cast<float>(i) / kPreplinePoints;
        const float position[3] = {cx + StumpShape::ShoulderRadius * std::cos(a),
                                   cy + StumpShape::ShoulderRadius * std::sin(a), baseZ + StumpShape::ShoulderHeight};
        line.m_vPoints.push_back(CORVAPt::At(position));
    }
    line.ComputeBoundingBox();
    return line;
}

}   // namespace

float StumpBorderHeight(float angle)
{
    // The sines can take away at most 0.4 + 0.25, which bounds the height to 0.35 .. 1.65.
    return 1.0f + 0.4f * std::sin(3.0f * angle) + 0.25f * std::sin(7.0f * angle + 1.0f);
}

ModelScene MakeModelScene(int jawTriangles, int stumpTriangles)
{
    ModelScene scene;
    scene.jaw = MakeSyntheticJaw(jawTriangles);
    for (bool left : {true, false}) {
        std::array<float, 3> top = RidgeTop(scene.jaw, left);
        top[2] -= kSink;
        scene.bases.push_back(top);
        scene.stumps.push_back(MakeStump(top[0], top[1], top[2], stumpTriangles));
        scene.preplines.push_back(MakePrepline(top[0], top[1], top[2]));
    }
    return scene;
}

SceneObjects AddModelScene(CORVADoc& doc, const ModelScene& scene)
{
    SceneObjects out;
    // The document gets heap copies, so the scene stays unchanged and can be added again.
    auto* jaw = new CObjTriMesh(scene.jaw);
    doc.AddObject(nullptr, jaw, 1);
    jaw->SetName("Jaw");
    jaw->SetStatus("Jaw");
    out.jaw = jaw;
    for (size_t i = 0; i < scene.stumps.size(); ++i) {
        auto* stump = new CObjTriMesh(scene.stumps[i]);
        doc.AddObject(nullptr, stump, 1);
        stump->SetName("Stump " + std::to_string(i + 1));
        stump->SetStatus("Cap");
        out.stumps.push_back(stump);
    }
    for (size_t i = 0; i < scene.preplines.size(); ++i) {
        auto* line = new CObjPtCloud(scene.preplines[i]);
        doc.AddObject(nullptr, line, 1);
        line->SetName("Prepline " + std::to_string(i + 1));
        line->SetStatus("Prepline");
        line->SetDisplayMode(5);
        line->SetColor(0x00FFFFu);
        out.preplines.push_back(line);
    }
    return out;
}

}   // namespace orvena::test
