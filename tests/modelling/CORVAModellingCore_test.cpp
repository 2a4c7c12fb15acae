// The 2D and 3D modelling cores on flat grids with boundary plates: the
// rounded-box area test and the curve frame, the transition weights and
// colours, the flood fill over connected triangles, the boundary limits (a
// plate 1 mm above stops the moved vertices 0.995 away, the maximum material
// without one), the limits at the picked point, the modelling direction, the
// ten-step history, OK and Cancel, and the same limits on 1 and 16 threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/CORVA2DModelling.h"
#include "modelling/CORVA3DModelling.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

constexpr float kTol = 1e-5f;

// The flat 10 mm grid (spacing 0.5) in z = 0 whose centre vertex lies at the origin.
constexpr int kGridN = 20;
constexpr float kGridSize = 10.0f;
constexpr int kCentreVertex = (kGridN / 2) * (kGridN + 1) + kGridN / 2;

// A square plate of side `size` about (cx, cy) at height z, facing down.
CObjTriMesh* NewPlate(float size, float z, float cx = 0.0f, float cy = 0.0f, int n = 20)
{
    auto* plate = new CObjTriMesh(orvena::test::MakeSquareGrid(n, size));
    // Off the grid lines of the modelled grid: no ray runs along an edge.
    for (CORVAPt& p : plate->m_vPoints) {
        p.x += cx + 0.013f;
        p.y += cy + 0.021f;
        p.z = z;
    }
    plate->ComputeBoundingBox();
    plate->UpdateNormals(false);
    return plate;
}

int TriangleOfVertex(const CObjTriMesh& mesh, int vertex)
{
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        if (mesh.m_vTriangles[static_cast<size_t>(t)].CornerSlot(vertex) >= 0)
            return t;
    return -1;
}

class ModellingCoreTest : public ::testing::Test {
protected:
    // The input grid (coloured, display mode 2) in the document under "Model".
    CObjTriMesh* AddInput(CObjTriMesh mesh = orvena::test::MakeSquareGrid(kGridN, kGridSize))
    {
        auto* input = new CObjTriMesh(std::move(mesh));
        input->ComputeBoundingBox();
        input->UpdateNormals(false);
        td.doc.AddObject(nullptr, input, 0);
        input->SetName("Model");
        input->SetColor(0x000000FFu);
        input->SetDisplayMode(2);
        return input;
    }
    CObjTriMesh* AddBoundary(CObjTriMesh* plate)
    {
        td.doc.AddObject(nullptr, plate, 0);
        return plate;
    }

    ToolDocument td;
};

// ---- the 2D area ------------------------------------------------------------------------

// A section along x in the plane y = 0 (normal +y): t = +x, b = n x t = -z.
std::unique_ptr<CObjPtCloud> SectionAlongX()
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = -4; i <= 4; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        cloud->m_vPoints.push_back(p);
    }
    return cloud;
}

TEST_F(ModellingCoreTest, AreaWeightIsTheDepthInTheRoundedBox)
{
    CORVA2DModelling core;
    auto section = SectionAlongX();
    std::vector<CObjPtCloud*> sections{section.get()};
    const float n[3] = {0.0f, 1.0f, 0.0f};
    core.SetSectionPlane(n, &sections);
    core.ComputeCurveFrame(0, 4);
    const float C[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        float R1, R2, x, y, z, weight;
    };
    // R1 along x (tangent), R2 along y (plane normal), max(R1, R2) along z.
    const Case cases[] = {
        {2, 1, 0, 0, 0, 1.0f},              // the centre, deepest
        {2, 1, 0, 0.5f, 0, 0.5f},           // half way to an n-face
        {2, 1, 0, 1.0f, 0, 0.0f},           // on the n-face
        {2, 1, 0, 1.01f, 0, -1.0f},         // beyond it
        {2, 1, 2.01f, 0, 0, -1.0f},         // beyond the t-face
        {2, 1, 0, 0, 2.01f, -1.0f},         // beyond the b-face
        {2, 1, 0, 0, 1.5f, 0.5f},           // the b-faces lie at max(R1, R2)
        {2, 1, 1.9f, 0.9f, 0, -1.0f},       // in the box, outside its rounded edge
        {2, 1, 1.5f, 0.5f, 0, 0.292893f},   // inside the rounded edge: 1 - |(0.5, 0.5)|
        {2, 1, -1.5f, -0.5f, 0, 0.292893f},
        {1, 2, 0, 1.5f, 0, 0.5f},   // R2 > R1: no corner zone in the middle
        {0, 1, 0, 0, 0, -1.0f},     // R1 = 0: nothing is inside
        {1, 0, 0, 0, 0, -1.0f},
    };
    for (const Case& c : cases) {
        const float P[3] = {c.x, c.y, c.z};
        EXPECT_NEAR(core.AreaWeight(P, C, c.R1, c.R2), c.weight, 1e-5f)
            << "R1 " << c.R1 << " R2 " << c.R2 << " at " << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST_F(ModellingCoreTest, CurveFrameFollowsTheSectionAtEndsAndInside)
{
    CORVA2DModelling core;
    CObjPtCloud curve;
    for (const auto& q : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        curve.m_vPoints.push_back(p);
    }
    std::vector<CObjPtCloud*> sections{&curve};
    const float n[3] = {0.0f, 0.0f, 1.0f};
    core.SetSectionPlane(n, &sections);
    const float h = std::sqrt(0.5f);
    struct Case {
        int point;
        float t[3], b[3];
    };
    const Case cases[] = {
        {0, {1, 0, 0}, {0, 1, 0}},    // q1 - q0
        {1, {h, h, 0}, {-h, h, 0}},   // q2 - q0
        {2, {0, 1, 0}, {-1, 0, 0}},   // q2 - q1
    };
    for (const Case& c : cases) {
        core.ComputeCurveFrame(0, c.point);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(core.m_fTangent[k], c.t[k], kTol) << "point " << c.point;
            EXPECT_NEAR(core.m_fBinormal[k], c.b[k], kTol) << "point " << c.point;
        }
    }
}

// ---- weights and colours ------------------------------------------------------------------

TEST(ModellingWeights, TransitionWeightsOfBothCores)
{
    struct Case2D {
        float v;
        int T;
        float w;
    };
    const Case2D cases2D[] = {
        {0.5f, 0, 1.0f},   {0.0f, 0, 1.0f},   {0.0f, 100, 0.0f},  {0.5f, 100, 0.5f},
        {1.0f, 100, 1.0f}, {0.25f, 50, 0.5f}, {0.1f, 50, 0.104f}, {0.6f, 50, 1.0f},
    };
    for (const Case2D& c : cases2D)
        EXPECT_NEAR(CORVA2DModelling::TransitionWeight(c.v, c.T), c.w, 1e-5f) << "v " << c.v << " T " << c.T;
    struct Case3D {
        float d, R;
        int T;
        float w;
    };
    const Case3D cases3D[] = {
        {0.5f, 1.0f, 0, 1.0f},   {0.0f, 1.0f, 100, 1.0f}, {0.5f, 1.0f, 100, 0.5f},
        {1.0f, 1.0f, 100, 0.0f}, {0.75f, 1.0f, 50, 0.5f}, {0.4f, 1.0f, 50, 1.0f},
        {0.5f, 0.0f, 50, 1.0f},  {0.9f, 1.0f, 10, 1.0f},  {0.95f, 1.0f, 10, 0.5f},
    };
    for (const Case3D& c : cases3D)
        EXPECT_NEAR(CORVA3DModelling::TransitionWeight(c.d, c.R, c.T), c.w, 1e-5f)
            << "d " << c.d << " R " << c.R << " T " << c.T;
}

TEST_F(ModellingCoreTest, WeightColoursBlendTheBaseColourTowardsGreen)
{
    CObjTriMesh* input = AddInput();
    CORVA3DModelling core;
    ASSERT_NE(core.PrepareData(input, {}, 5.0f), nullptr);
    float base[4];
    core.GetBaseColor(base);
    EXPECT_FLOAT_EQ(base[0], 1.0f);   // the low byte of the colour word is red
    EXPECT_FLOAT_EQ(base[1], 0.0f);
    EXPECT_FLOAT_EQ(base[2], 0.0f);
    EXPECT_FLOAT_EQ(base[3], 1.0f);
    const float C[3] = {0.0f, 0.0f, 0.0f};
    core.SelectMeshArea(1.0f, TriangleOfVertex(*core.m_pWorkingMesh, kCentreVertex), C);
    struct Case {
        float R;
        int T;
        float rgb[3];
    };
    // The centre vertex lies at distance 0: weight 1 for R 1; with R = 0 the weight is 1 too.
    // Weight 1: (0.26, 1.3, 0.26) / 1.3.
    const Case cases[] = {{1.0f, 50, {0.2f, 1.0f, 0.2f}}, {0.0f, 100, {0.2f, 1.0f, 0.2f}}};
    for (const Case& c : cases) {
        float rgba[4];
        core.GetWeightColor(kCentreVertex, c.R, c.T, rgba);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgba[k], c.rgb[k], 1e-5f);
        EXPECT_FLOAT_EQ(rgba[3], 1.0f);
    }
    // Weight 0 (a vertex at the rim, 0.5 from the centre with R = 0.5, T 100):
    // (1.06, 0.3, 0.06) / 1.06.
    core.SelectMeshArea(0.51f, TriangleOfVertex(*core.m_pWorkingMesh, kCentreVertex), C);
    core.m_vVertexValues[kCentreVertex + 1] = 0.5f;
    float rgba[4];
    core.GetWeightColor(kCentreVertex + 1, 0.5f, 100, rgba);
    EXPECT_NEAR(rgba[0], 1.0f, 1e-5f);
    EXPECT_NEAR(rgba[1], 0.3f / 1.06f, 1e-5f);
    EXPECT_NEAR(rgba[2], 0.06f / 1.06f, 1e-5f);
    core.CancelModelling();
}

// ---- preparing, the flood fill ------------------------------------------------------------

TEST_F(ModellingCoreTest, PrepareSwapsTheInputForATaggedWorkingCopy)
{
    CObjTriMesh* input = AddInput();
    const int inputId = input->GetId();
    CORVA3DModelling core;
    CObjTriMesh* working = core.PrepareData(input, {}, 5.0f);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(core.PrepareData(input, {}, 5.0f), nullptr);   // once only
    EXPECT_EQ(td.doc.GetObjects().FindById(inputId), nullptr);
    EXPECT_EQ(td.doc.GetObjects().FindById(working->GetId()), working);
    EXPECT_EQ(working->GetName(), "Model");
    EXPECT_EQ(working->GetStatus(), "Modeled");
    EXPECT_EQ(working->GetColor(), 0x000000FFu);
    EXPECT_EQ(working->GetDisplayMode(), 6);
    EXPECT_EQ(working->GetNumPoints(), input->GetNumPoints());
    EXPECT_EQ(core.m_nBoundaryCount, 0);
    for (const CORVAPt& p : working->m_vPoints)
        ASSERT_EQ(p.tag, 1);
    for (const CORVAMeshTri& t : working->m_vTriangles)
        ASSERT_EQ(t.tag, 1);

    // An area, then another: the first one's tags go back to 1.
    const float C[3] = {0.0f, 0.0f, 0.0f};
    core.SelectMeshArea(1.2f, TriangleOfVertex(*working, kCentreVertex), C);
    const std::vector<CORVAPt*> first = core.m_vAreaVertices;
    ASSERT_FALSE(first.empty());
    const float up[3] = {0.0f, 0.0f, 1.0f};
    core.ComputeBoundaries(up);
    EXPECT_EQ(core.m_vLimits.size(), first.size());
    for (const CORVAPt* p : first)
        EXPECT_EQ(p->tag, 0);
    const float far[3] = {-4.0f, -4.0f, 0.0f};
    core.SelectMeshArea(0.6f, TriangleOfVertex(*working, 2 * (kGridN + 1) + 2), far);
    int tagged = 0;
    for (const CORVAPt& p : working->m_vPoints)
        tagged += p.tag == 0;
    EXPECT_EQ(tagged, static_cast<int>(core.m_vAreaVertices.size()));
    for (const CORVAPt* p : first)
        EXPECT_EQ(p->tag, 1);
    // The first area's limits went with it.
    EXPECT_TRUE(core.m_vLimits.empty());
    EXPECT_TRUE(core.m_vLimitsMinus.empty());
    int visited = 0;
    for (const CORVAMeshTri& t : working->m_vTriangles)
        visited += t.tag == 0;
    EXPECT_EQ(visited, static_cast<int>(core.m_vAreaTriangles.size()));
    core.CancelModelling();
}

TEST_F(ModellingCoreTest, FloodReachesOnlyConnectedTriangles)
{
    // A second sheet 0.3 above the grid lies inside the sphere but is not connected.
    CObjTriMesh mesh = orvena::test::MakeSquareGrid(kGridN, kGridSize);
    CObjTriMesh upper = orvena::test::MakeSquareGrid(kGridN, kGridSize);
    for (CORVAPt& p : upper.m_vPoints)
        p.z = 0.3f;
    mesh.AppendMesh(upper);
    CObjTriMesh* input = AddInput(std::move(mesh));
    CORVA3DModelling core;
    CObjTriMesh* working = core.PrepareData(input, {}, 5.0f);
    const float C[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        float R;
        size_t vertices;
    };
    // Grid vertices closer than R to the centre: spacing 0.5.
    const Case cases[] = {{0.0f, 0}, {0.4f, 1}, {0.6f, 5}, {1.05f, 13}};
    for (const Case& c : cases) {
        core.SelectMeshArea(c.R, TriangleOfVertex(*working, kCentreVertex), C);
        EXPECT_EQ(core.m_vAreaVertices.size(), c.vertices) << "R " << c.R;
        for (const CORVAPt* p : core.m_vAreaVertices)
            EXPECT_EQ(p->z, 0.0f);
        EXPECT_FALSE(core.m_vAreaTriangles.empty());   // the picked triangle at least
    }
    core.SelectMeshArea(1.0f, -1, C);
    EXPECT_TRUE(core.m_vAreaVertices.empty());
    core.CancelModelling();
}

// ---- boundary limits -------------------------------------------------------------------------

enum class Boundary { None, Plate, HalfPlate, TwoPlates };

struct LimitCase {
    const char* name;
    Boundary boundary;
    float maxMaterial;
    float amount;   // 3D material M, 2D drag length
    // Expected rise of a vertex at x < 0 and one at x > 0.
    float riseLeft, riseRight;
};

// Plate: 1 mm above everything. HalfPlate: 1 mm above x < 0 only. TwoPlates:
// 1 mm above x < 0 and 0.5 mm above x > 0 (merged into one owned mesh).
const LimitCase kLimitCases[] = {
    {"none", Boundary::None, 1.0f, 3.0f, 1.0f, 1.0f},
    {"plate", Boundary::Plate, 5.0f, 3.0f, 0.995f, 0.995f},
    {"plate not reached", Boundary::Plate, 5.0f, 0.5f, 0.5f, 0.5f},
    {"half plate", Boundary::HalfPlate, 2.0f, 5.0f, 0.995f, 1.995f},
    {"two plates", Boundary::TwoPlates, 5.0f, 3.0f, 0.995f, 0.495f},
};

class ModellingLimitsTest : public ModellingCoreTest, public ::testing::WithParamInterface<LimitCase> {
protected:
    std::vector<CObjTriMesh*> MakeBoundaries(Boundary boundary)
    {
        switch (boundary) {
        case Boundary::None:
            return {};
        case Boundary::Plate:
            return {AddBoundary(NewPlate(20.0f, 1.0f))};
        case Boundary::HalfPlate:
            return {AddBoundary(NewPlate(10.0f, 1.0f, -5.2f, 0.0f))};
        case Boundary::TwoPlates:
            return {AddBoundary(NewPlate(10.0f, 1.0f, -5.2f, 0.0f)), AddBoundary(NewPlate(10.0f, 0.5f, 5.2f, 0.0f))};
        }
        return {};
    }
};

TEST_P(ModellingLimitsTest, ThreeDimensionalStepStopsBeforeTheBoundary)
{
    const LimitCase& c = GetParam();
    CObjTriMesh* input = AddInput();
    const std::vector<CObjTriMesh*> boundaries = MakeBoundaries(c.boundary);
    CORVA3DModelling core;
    CObjTriMesh* working = core.PrepareData(input, boundaries, c.maxMaterial);
    EXPECT_EQ(core.m_nBoundaryCount, static_cast<int>(boundaries.size()));
    if (boundaries.size() == 1) {
        EXPECT_EQ(core.m_pBoundaryMesh, boundaries[0]);
    }
    if (boundaries.size() > 1) {
        EXPECT_EQ(core.m_pBoundaryMesh->GetNumTriangles(),
                  boundaries[0]->GetNumTriangles() + boundaries[1]->GetNumTriangles());
    }

    const float C[3] = {0.0f, 0.0f, 0.0f};
    const int picked = TriangleOfVertex(*working, kCentreVertex);
    core.SelectMeshArea(2.0f, picked, C);
    float u[3];
    core.EstimateDirection(C, 1.5f, u);
    EXPECT_NEAR(u[2], 1.0f, kTol);
    core.ComputeBoundaries(u);
    EXPECT_TRUE(core.m_bPending);
    ASSERT_EQ(core.m_vLimits.size(), core.m_vAreaVertices.size());
    ASSERT_EQ(core.m_vLimitsMinus.size(), core.m_vAreaVertices.size());
    // The 3D tool's material stays within the maximum material.
    core.DisplaceArea(std::min(c.amount, c.maxMaterial), 2.0f, 0, u);
    // Previews do not touch the mesh.
    for (const CORVAPt& p : working->m_vPoints)
        ASSERT_EQ(p.z, 0.0f);
    core.CommitStep();
    EXPECT_FALSE(core.m_bPending);
    int left = 0, right = 0;
    for (int i = 0; i < working->GetNumPoints(); ++i) {
        const CORVAPt& p = working->m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = input->m_vPoints[static_cast<size_t>(i)];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        if (p.x * p.x + p.y * p.y >= 4.0f || std::fabs(p.x) < 0.1f) {
            if (p.x * p.x + p.y * p.y >= 4.0f) {
                EXPECT_EQ(p.z, 0.0f);
            }
            continue;
        }
        const float expected = p.x < 0.0f ? c.riseLeft : c.riseRight;
        EXPECT_NEAR(p.z, expected, 2e-5f) << c.name << " vertex " << i;
        (p.x < 0.0f ? left : right) += 1;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    core.CancelModelling();
}

TEST_P(ModellingLimitsTest, TwoDimensionalDragStopsBeforeTheBoundary)
{
    const LimitCase& c = GetParam();
    CObjTriMesh* input = AddInput();
    const std::vector<CObjTriMesh*> boundaries = MakeBoundaries(c.boundary);
    CORVA2DModelling core;
    CObjTriMesh* working = core.PrepareData(input, boundaries, c.maxMaterial);

    // The plane y = 0.1 cuts the grid along x; the area reaches 2 mm either
    // way along the section and 0.5 mm across it, and the drag goes up.
    const float planePoint[3] = {0.0f, 0.1f, 0.0f};
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    std::vector<CObjPtCloud*> sections;
    CORVAMeshFunc().IntersectWithPlane(*working, planePoint, normal, sections, true);
    ASSERT_FALSE(sections.empty());
    int curve = -1, point = -1;
    float best = 1e9f;
    for (size_t k = 0; k < sections.size(); ++k)
        for (size_t j = 0; j < sections[k]->m_vPoints.size(); ++j) {
            const float d = std::fabs(sections[k]->m_vPoints[j].x - 0.1f);
            if (d < best) {
                best = d;
                curve = static_cast<int>(k);
                point = static_cast<int>(j);
            }
        }
    const CORVAPt picked = sections[static_cast<size_t>(curve)]->m_vPoints[static_cast<size_t>(point)];
    const int code = picked.tag;
    const float C[3] = {picked.x, picked.y, picked.z};
    core.SetSectionPlane(normal, &sections);
    core.SelectSectionPoints(2.0f, 0.5f, curve, point, C);
    EXPECT_FALSE(core.m_vSelectedSectionPoints.empty());
    core.SelectMeshArea(2.0f, 0.5f, code, C);
    ASSERT_FALSE(core.m_vAreaVertices.empty());

    const float drag[3] = {0.0f, 0.0f, c.amount};
    core.PreviewDisplacement(drag, 0);
    for (const CORVAPt* v : core.m_vAreaVertices)
        EXPECT_NEAR(core.m_vDisplaced[static_cast<size_t>(v - working->m_vPoints.data())].z, c.amount, kTol);
    core.ComputeBoundaries(drag);
    core.DisplaceArea(drag, 0);
    core.DisplaceSectionPoints(drag, 0);
    ASSERT_EQ(core.m_vDisplacedSectionPoints.size(), core.m_vSelectedSectionPoints.size());
    for (size_t i = 0; i < core.m_vSelectedSectionPoints.size(); ++i) {
        const CORVAPt& q = *core.m_vSelectedSectionPoints[i];
        // Section points stop at the boundary itself (nothing subtracted).
        const float gap = q.x < 0.0f ? c.riseLeft : c.riseRight;
        const float expected = c.boundary == Boundary::None ? c.riseLeft : std::min(c.amount, gap + 0.005f);
        if (std::fabs(q.x) > 0.3f) {
            EXPECT_NEAR(core.m_vDisplacedSectionPoints[i].z, expected, 2e-5f) << c.name;
        }
        EXPECT_EQ(core.m_vDisplacedSectionPoints[i].tag, 0);
        EXPECT_EQ(core.m_vDisplacedSectionPoints[i].colour, 0x00D0D0C0u);
    }
    core.CommitStep();
    for (const CORVAPt* v : core.m_vAreaVertices) {
        if (std::fabs(v->x) < 0.3f)
            continue;
        EXPECT_NEAR(v->z, v->x < 0.0f ? c.riseLeft : c.riseRight, 2e-5f) << c.name;
    }
    for (CObjPtCloud* s : sections)
        delete s;
    core.CancelModelling();
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ModellingLimitsTest, ::testing::ValuesIn(kLimitCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
});

TEST_F(ModellingCoreTest, VertexNearerThanTheGapNeverCrossesTheBoundary)
{
    // The plate lies 0.002 above the grid: the drag upwards takes every area
    // vertex back to 0.005 below it instead of through it.
    CObjTriMesh* input = AddInput();
    CObjTriMesh* plate = AddBoundary(NewPlate(20.0f, 0.002f));
    CORVA2DModelling core;
    CObjTriMesh* working = core.PrepareData(input, {plate}, 5.0f);
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    const float planePoint[3] = {0.0f, 0.1f, 0.0f};
    std::vector<CObjPtCloud*> sections;
    CORVAMeshFunc().IntersectWithPlane(*working, planePoint, normal, sections, true);
    ASSERT_FALSE(sections.empty());
    const CORVAPt picked = sections[0]->m_vPoints[sections[0]->m_vPoints.size() / 2];
    const float C[3] = {picked.x, picked.y, picked.z};
    core.SetSectionPlane(normal, &sections);
    core.SelectSectionPoints(1.0f, 0.5f, 0, static_cast<int>(sections[0]->m_vPoints.size() / 2), C);
    core.SelectMeshArea(1.0f, 0.5f, picked.tag, C);
    ASSERT_FALSE(core.m_vAreaVertices.empty());
    const float drag[3] = {0.0f, 0.0f, 1.0f};
    core.ComputeBoundaries(drag);
    core.DisplaceArea(drag, 0);
    core.CommitStep();
    for (const CORVAPt* v : core.m_vAreaVertices)
        EXPECT_NEAR(v->z, 0.002f - 0.005f, 1e-6f);
    for (CObjPtCloud* s : sections)
        delete s;
    core.CancelModelling();
}

TEST_F(ModellingCoreTest, ThreeDimensionalAmountsAndRadii)
{
    CObjTriMesh* input = AddInput();
    CORVA3DModelling core;
    CObjTriMesh* working = core.PrepareData(input, {}, 5.0f);
    const float C[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const int picked = TriangleOfVertex(*working, kCentreVertex);
    struct Case {
        float R, M;
        int T;
        float centreRise, ringRise;   // the centre vertex and one 0.5 away
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0, 0.0f, 0.0f},      // nothing selected
        {1.0f, 0.0f, 0, 0.0f, 0.0f},      // no material
        {1.0f, 1.0f, 0, 1.0f, 1.0f},      // rigid
        {1.0f, -0.5f, 0, -0.5f, -0.5f},   // removal goes against the direction
        {1.0f, 1.0f, 100, 1.0f, 0.5f},    // smooth falloff: weight 0.5 half way
        {0.6f, 1.0f, 100, 1.0f, 0.0740741f},
    };
    for (const Case& c : cases) {
        core.SelectMeshArea(c.R, picked, C);
        core.ComputeBoundaries(up);
        core.DisplaceArea(c.M, c.R, c.T, up);
        const float centre = core.m_vDisplaced[kCentreVertex].z;
        const float ring = core.m_vDisplaced[kCentreVertex + 1].z;
        if (c.R > 0.0f) {
            EXPECT_NEAR(centre, c.centreRise, 1e-5f) << "R " << c.R << " M " << c.M;
            EXPECT_NEAR(ring, c.ringRise, 1e-5f) << "R " << c.R << " M " << c.M << " T " << c.T;
        } else {
            EXPECT_TRUE(core.m_vAreaVertices.empty());
        }
        core.m_bPending = false;   // previews only: nothing is committed
    }
    for (const CORVAPt& p : working->m_vPoints)
        ASSERT_EQ(p.z, 0.0f);
    core.CancelModelling();
}

TEST(ModellingCoreCases, LimitsAtThePickedPoint)
{
    struct Case {
        const char* name;
        float plateZ;   // 0: no boundary
        float lower, upper;
    };
    const Case cases[] = {
        {"none", 0.0f, -3.0f, 3.0f},
        {"above", 1.0f, 0.0f, 1.0f},     // nothing below: 0
        {"below", -0.5f, -0.5f, 3.0f},   // nothing above: the maximum material
    };
    for (const Case& c : cases) {
        ToolDocument local;
        auto* input = new CObjTriMesh(orvena::test::MakeSquareGrid(kGridN, kGridSize));
        input->ComputeBoundingBox();
        input->UpdateNormals(false);
        local.doc.AddObject(nullptr, input, 0);
        std::vector<CObjTriMesh*> boundaries;
        if (c.plateZ != 0.0f) {
            boundaries.push_back(NewPlate(20.0f, c.plateZ));
            local.doc.AddObject(nullptr, boundaries.back(), 0);
        }
        CORVA3DModelling core;
        core.PrepareData(input, boundaries, 3.0f);
        const float P[3] = {0.2f, 0.3f, 0.0f};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        float lower = 99.0f, upper = 99.0f;
        core.GetBoundaryLimits(P, lower, upper, up);
        EXPECT_NEAR(lower, c.lower, 1e-5f) << c.name;
        EXPECT_NEAR(upper, c.upper, 1e-5f) << c.name;
        core.CancelModelling();
    }
}

TEST_F(ModellingCoreTest, DirectionFallsBackToThePickedTriangle)
{
    CObjTriMesh* input = AddInput();
    CORVA3DModelling core;
    CObjTriMesh* working = core.PrepareData(input, {}, 5.0f);
    const float C[3] = {0.0f, 0.0f, 0.0f};
    core.SelectMeshArea(1.0f, TriangleOfVertex(*working, kCentreVertex), C);
    struct Case {
        const char* name;
        float vertexNormal[3];   // of the centre vertex, the only one within 0.1
        float expected[3];
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"plain", {0, 0, 1}, {0, 0, 1}},
        {"tilted", {1, 0, 0}, {h, 0, h}},
        {"cancelling", {0, 0, -1}, {0, 0, 1}},   // zero sum: the picked triangle's normal
    };
    for (const Case& c : cases) {
        CORVAPt& v = working->m_vPoints[kCentreVertex];
        v.nx = c.vertexNormal[0];
        v.ny = c.vertexNormal[1];
        v.nz = c.vertexNormal[2];
        float u[3];
        core.EstimateDirection(C, 0.1f, u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(u[k], c.expected[k], 1e-5f) << c.name;
    }
    core.CancelModelling();
}

TEST_F(ModellingCoreTest, LimitsAreTheSameOnOneAndSixteenThreads)
{
    // A wavy boundary above a large area (more than one block of rays).
    CObjTriMesh* input = AddInput(orvena::test::MakeSquareGrid(120, 12.0f));
    auto* wave = new CObjTriMesh(orvena::test::MakeWavyGrid(60, 60, 0.25f, 0.4f));
    for (CORVAPt& p : wave->m_vPoints) {
        p.x -= 7.5f;
        p.y -= 7.5f;
        p.z += 1.0f;
    }
    wave->ComputeBoundingBox();
    wave->UpdateNormals(false);
    AddBoundary(wave);
    std::vector<std::vector<float>> results;
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVA3DModelling core;
        CObjTriMesh* working = core.PrepareData(input, {wave}, 5.0f);
        const float C[3] = {0.0f, 0.0f, 0.0f};
        core.SelectMeshArea(5.5f, TriangleOfVertex(*working, 60 * 121 + 60), C);
        ASSERT_GT(core.m_vAreaVertices.size(), 6000u);
        const float u[3] = {0.0f, 0.0f, 1.0f};
        core.ComputeBoundaries(u);
        std::vector<float> limits = core.m_vLimits;
        limits.insert(limits.end(), core.m_vLimitsMinus.begin(), core.m_vLimitsMinus.end());
        results.push_back(limits);
        core.CancelModelling();
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_EQ(results[0].size(), results[1].size());
    for (size_t i = 0; i < results[0].size(); ++i)
        ASSERT_EQ(results[0][i], results[1][i]) << i;
    // The wave is really hit: limits vary.
    EXPECT_NE(*std::min_element(results[0].begin(), results[0].end() - results[0].size() / 2),
              *std::max_element(results[0].begin(), results[0].end() - results[0].size() / 2));
}

// ---- history, OK and Cancel -------------------------------------------------------------------

// One committed 3D step lifting the centre vertex by `amount`.
void LiftCentre(CORVA3DModelling& core, float amount = 1.0f)
{
    const CORVAPt& v = core.m_pWorkingMesh->m_vPoints[kCentreVertex];
    const float C[3] = {v.x, v.y, v.z};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    core.SelectMeshArea(0.1f, TriangleOfVertex(*core.m_pWorkingMesh, kCentreVertex), C);
    core.ComputeBoundaries(up);
    core.DisplaceArea(amount, 0.1f, 0, up);
    core.CommitStep();
}

TEST_F(ModellingCoreTest, HistoryKeepsTenStepsBackAndForward)
{
    CObjTriMesh* input = AddInput();
    CORVA3DModelling core;
    CObjTriMesh* working = core.PrepareData(input, {}, 50.0f);
    const auto height = [&] { return working->m_vPoints[kCentreVertex].z; };
    for (int i = 0; i < 11; ++i)
        LiftCentre(core);
    EXPECT_EQ(height(), 11.0f);
    EXPECT_EQ(core.m_nHistoryPosition, 10);
    // Only a pending step is pushed.
    core.CommitStep();
    EXPECT_EQ(core.m_nHistoryPosition, 10);

    struct Step {
        char move;   // 'b' back, 'f' forward, 'c' commit a lift by 0.5
        int result;
        float height;
    };
    // The eleventh commit dropped the oldest state (height 0): ten steps back reach height 1.
    const Step steps[] = {
        {'b', 1, 10},
        {'b', 1, 9},
        {'b', 1, 8},
        {'b', 1, 7},
        {'b', 1, 6},
        {'b', 1, 5},
        {'b', 1, 4},
        {'b', 1, 3},
        {'b', 1, 2},
        {'b', 0, 1},
        {'b', 0, 1},
        {'f', 1, 2},
        {'f', 1, 3},
        {'f', 1, 4},
        {'f', 1, 5},
        {'f', 1, 6},
        {'f', 1, 7},
        {'f', 1, 8},
        {'f', 1, 9},
        {'f', 1, 10},
        {'f', 0, 11},
        {'f', 0, 11},
        {'b', 1, 10},
        {'b', 1, 9},
        // A commit after steps back discards the forward states; forward
        // from the newest state keeps it.
        {'c', 0, 9.5f},
        {'f', 0, 9.5f},
        {'b', 1, 9},
        {'f', 0, 9.5f},
    };
    int index = 0;
    for (const Step& s : steps) {
        if (s.move == 'c') {
            LiftCentre(core, 0.5f);
        } else {
            const int result = s.move == 'b' ? core.StepBack() : core.StepForward();
            EXPECT_EQ(result, s.result) << "step " << index;
        }
        EXPECT_EQ(height(), s.height) << "step " << index;
        ++index;
    }
    // Restoring recomputes normals and the bounding box.
    float box[6];
    working->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[5], 9.5f);
    core.CancelModelling();
}

TEST_F(ModellingCoreTest, OkKeepsOneUndoStepWithTheModelledMesh)
{
    CObjTriMesh* input = AddInput();
    const int inputId = input->GetId();
    auto core = std::make_unique<CORVA3DModelling>();
    CObjTriMesh* working = core->PrepareData(input, {}, 5.0f);
    const int workingId = working->GetId();
    // A pending step is written by OK.
    const float C[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    core->SelectMeshArea(0.1f, TriangleOfVertex(*working, kCentreVertex), C);
    core->ComputeBoundaries(up);
    core->DisplaceArea(0.75f, 0.1f, 0, up);
    core->FinishModelling();
    core.reset();

    EXPECT_EQ(working->m_vPoints[kCentreVertex].z, 0.75f);
    EXPECT_EQ(working->GetDisplayMode(), 2);
    EXPECT_EQ(working->GetStatus(), "Modeled");
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "3D Modelling");
    EXPECT_EQ(td.doc.GetObjects().FindById(inputId), nullptr);
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.GetObjects().FindById(workingId), nullptr);
    ASSERT_EQ(td.doc.GetObjects().FindById(inputId), input);
    EXPECT_EQ(input->m_vPoints[kCentreVertex].z, 0.0f);
}

TEST(ModellingCoreCases, OkWithoutStepsAndCancelOfBothCores)
{
    struct Case {
        int mode;
        bool ok;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{1, false}, Case{2, false}}) {
        ToolDocument local;
        auto* other = new CObjTriMesh(orvena::test::MakeSquareGrid(4, 1.0f));
        local.doc.AddObject(nullptr, other, 0);
        auto* input = new CObjTriMesh(orvena::test::MakeSquareGrid(kGridN, kGridSize));
        input->ComputeBoundingBox();
        input->UpdateNormals(false);
        local.doc.AddObject(nullptr, input, 0);
        input->SetName("Model");
        auto* last = new CObjTriMesh(orvena::test::MakeSquareGrid(4, 1.0f));
        local.doc.AddObject(nullptr, last, 0);
        // An earlier operation's step.
        local.doc.m_Undo.BeginStep("Earlier");
        local.doc.m_Undo.AddCreatedObjectId(other->GetId());
        const int inputId = input->GetId();
        std::unique_ptr<CORVAModellingCore> core;
        if (c.mode == 1)
            core = std::make_unique<CORVA2DModelling>();
        else
            core = std::make_unique<CORVA3DModelling>();
        CObjTriMesh* working = core->PrepareData(input, {}, 5.0f);
        const int workingId = working->GetId();
        std::string label;
        if (c.ok) {
            core->FinishModelling();
            EXPECT_EQ(local.doc.m_Undo.GetLabel(label), 1);
            EXPECT_EQ(label, c.mode == 1 ? "2D Modelling" : "3D Modelling");
            EXPECT_EQ(working->GetName(), "Model");
            for (int i = 0; i < input->GetNumPoints(); ++i)
                ASSERT_EQ(working->m_vPoints[static_cast<size_t>(i)].z, input->m_vPoints[static_cast<size_t>(i)].z);
        } else {
            core->CancelModelling();
            EXPECT_EQ(local.doc.GetObjects().FindById(workingId), nullptr);
            // Back at the end of the list (with a new id), and nothing to undo.
            CORVAObject* tail = local.doc.GetObjects().GetFirst();
            while (tail->GetNext())
                tail = tail->GetNext();
            EXPECT_EQ(tail, input);
            EXPECT_NE(input->GetId(), inputId);
            EXPECT_EQ(local.doc.m_Undo.GetLabel(label), -1);
        }
        core.reset();
    }
}

}   // namespace
