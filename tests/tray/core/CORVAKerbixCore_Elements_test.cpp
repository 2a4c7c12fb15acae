// Element orientation on the tray, the manual block-out of the wax model, and
// the element fit between two points.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/topology/RegionOffset.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/RegionOffsetRegistration.h"

namespace {

using namespace orvena::test;
using Vec = std::array<float, 3>;

constexpr float Degree = 3.14159265358979f / 180.0f;

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A "tray" of bare vertices: the orientation reads nothing else.
CObjTriMesh Vertices(const std::vector<Vec>& points)
{
    CObjTriMesh mesh;
    for (const Vec& p : points)
        mesh.m_vPoints.push_back(CORVAPt::At(p.data()));
    mesh.ComputeBoundingBox();
    return mesh;
}

// The grid [x0, x1] x [y0, y1] at z = 0 with `n` points a side.
std::vector<Vec> Patch(float x0, float x1, float y0, float y1, int n = 21)
{
    std::vector<Vec> points;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            points.push_back({x0 + (x1 - x0) * i / (n - 1), y0 + (y1 - y0) * j / (n - 1), 0.0f});
    return points;
}

// Rotation matrix (row by row) turning +z into the unit vector d about z x d.
std::array<float, 9> TurnZTo(const Vec& d)
{
    const float c = d[2];
    float k[3] = {-d[1], d[0], 0.0f};
    const float s = std::sqrt(k[0] * k[0] + k[1] * k[1]);
    k[0] /= s;
    k[1] /= s;
    const float C = 1.0f - c;
    return {C * k[0] * k[0] + c, C * k[0] * k[1], s * k[1], C * k[0] * k[1], C * k[1] * k[1] + c, -s * k[0],
            -s * k[1],           s * k[0],        c};
}

Vec Apply(const std::array<float, 9>& R, const Vec& p)
{
    return {R[0] * p[0] + R[1] * p[1] + R[2] * p[2], R[3] * p[0] + R[4] * p[1] + R[5] * p[2],
            R[6] * p[0] + R[7] * p[1] + R[8] * p[2]};
}

class KerbixElementsTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVAKerbixCore core;
};

// ---- element orientation --------------------------------------------------------------------

TEST_F(KerbixElementsTest, OrientationPicksTheNarrowestSideAmongTheThirtySixPlanes)
{
    const float c85 = std::cos(85.0f * Degree), s85 = std::sin(85.0f * Degree);
    struct Case {
        const char* name;
        std::vector<Vec> points;
        Vec expected;
    };
    const Case cases[] = {
        // A bar along x through the point: least reach across it (90°), the
        // same on both sides, so n and not -n.
        {"bar along x", Patch(-10.0f, 10.0f, -1.0f, 1.0f), {0.0f, 1.0f, 0.0f}},
        // Everything at y >= 0.5 within |x| <= 5: from 85° on (tan 85° > 10)
        // every plane has the whole tray on its positive side, extent 0 for
        // each; the first, 85°, wins, and the result points away, -n.
        {"tie in a half plane", Patch(-5.0f, 5.0f, 0.5f, 5.0f), {-c85, -s85, 0.0f}},
        // All in the first quadrant: already the first plane (0°) has extent 0.
        {"tie from the first plane", Patch(0.5f, 4.0f, 0.5f, 4.0f), {-1.0f, 0.0f, 0.0f}},
        // An empty tray: every extent is 0 and the first normal is kept.
        {"empty tray", {}, {1.0f, 0.0f, 0.0f}},
    };
    const float point[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh tray = Vertices(c.points);
        float orientation[3] = {9.0f, 9.0f, 9.0f};
        core.FindElementOrientation(tray, point, up, orientation);
        EXPECT_NEAR(orientation[0], c.expected[0], 1e-5f);
        EXPECT_NEAR(orientation[1], c.expected[1], 1e-5f);
        EXPECT_NEAR(orientation[2], c.expected[2], 1e-5f);
    }
}

TEST_F(KerbixElementsTest, OrientationAlongATiltedDirectionIsPerpendicularAndPointsAwayFromTheTray)
{
    // The half-plane tray turned so that its +z becomes d and moved to q.
    const Vec d = [] {
        Vec v{0.3f, -0.4f, 0.866f};
        const float l = std::sqrt(Dot(v, v));
        return Vec{v[0] / l, v[1] / l, v[2] / l};
    }();
    const std::array<float, 9> R = TurnZTo(d);
    const Vec q{3.0f, -2.0f, 7.0f};
    std::vector<Vec> points;
    for (const Vec& p : Patch(-5.0f, 5.0f, 0.5f, 5.0f)) {
        const Vec r = Apply(R, p);
        points.push_back({r[0] + q[0], r[1] + q[1], r[2] + q[2]});
    }
    CObjTriMesh tray = Vertices(points);
    float o[3];
    core.FindElementOrientation(tray, q.data(), d.data(), o);
    const Vec orientation{o[0], o[1], o[2]};
    EXPECT_NEAR(Dot(orientation, orientation), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(orientation, d), 0.0f, 1e-5f);
    // Nothing of the tray lies beyond the point on the side it names.
    for (const Vec& p : points)
        ASSERT_LE(Dot({p[0] - q[0], p[1] - q[1], p[2] - q[2]}, orientation), 1e-4f);
}

TEST_F(KerbixElementsTest, PlaneSidesReturnTheSmallerReachAndFlagTheLargerPositiveSide)
{
    struct Case {
        std::vector<float> heights;
        float expected;
        unsigned char flag;
    };
    const Case cases[] = {
        {{-3.0f, 1.0f, 2.0f}, 2.0f, 0}, {{-1.0f, 2.0f}, 1.0f, 1},  {{-2.0f, 2.0f}, 2.0f, 0},
        {{1.0f, 4.0f}, 0.0f, 1},        {{-4.0f, -1.0f}, 0.0f, 0}, {{}, 0.0f, 0},
    };
    // The plane z = 1 with normal +z: a point at height h has distance h - 1.
    const float planePoint[3] = {5.0f, -5.0f, 1.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        CObjPtCloud cloud;
        for (const float h : c.heights) {
            const float p[3] = {0.0f, 2.0f, h + 1.0f};
            cloud.m_vPoints.push_back(CORVAPt::At(p));
        }
        unsigned char flag = 7;
        EXPECT_FLOAT_EQ(core.MeasurePlaneSides(cloud, planePoint, normal, &flag), c.expected);
        EXPECT_EQ(flag, c.flag);
    }
}

// ---- element fit and record averages ----------------------------------------------------------

TEST_F(KerbixElementsTest, AnElementFitsBetweenTwoPointsAtTheGivenWidth)
{
    // A cube of side 2 about (0, 0, 4): x extent 2, z from 3 to 5.
    CObjTriMesh element = MakeCube(2.0f);
    for (CORVAPt& p : element.m_vPoints) {
        p.x -= 1.0f;
        p.y -= 1.0f;
        p.z += 3.0f;
    }
    element.ComputeBoundingBox();
    const Vec p1{1.0f, 2.0f, 3.0f}, p2{1.0f, 8.0f, 11.0f};   // 10 apart
    const Vec axis{0.0f, 0.6f, 0.8f};
    CObjTriMesh result;
    ASSERT_EQ(core.FitElementBetweenPoints(element, p1.data(), p2.data(), 4.0f, result), 0);
    ASSERT_EQ(result.GetNumPoints(), element.GetNumPoints());
    float lowest = 1e9f, highest = -1e9f, widest = 0.0f;
    for (const CORVAPt& p : result.m_vPoints) {
        const Vec r{p.x - p1[0], p.y - p1[1], p.z - p1[2]};
        const float along = Dot(r, axis);
        lowest = std::min(lowest, along);
        highest = std::max(highest, along);
        widest = std::max(widest, std::sqrt(std::max(0.0f, Dot(r, r) - along * along)));
    }
    // Scaled to length 10 along the axis, starting at p1, and to half width 2
    // across (the corners reach 2·√2 from the axis).
    EXPECT_NEAR(lowest, 0.0f, 1e-4f);
    EXPECT_NEAR(highest, 10.0f, 1e-4f);
    EXPECT_NEAR(widest, 2.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_GT(SignedVolume(result), 0.0);
    EXPECT_NEAR(SignedVolume(result), 4.0 * 4.0 * 10.0, 1e-2);

    // Coinciding points give no direction: refused, the result untouched.
    CObjTriMesh out = MakeTetrahedron();
    EXPECT_EQ(core.FitElementBetweenPoints(element, p1.data(), p1.data(), 4.0f, out), -1);
    EXPECT_EQ(out.GetNumPoints(), 4);
}

TEST_F(KerbixElementsTest, RecordAveragesCoverTheHalfOpenRangeWithinTheList)
{
    std::vector<CORVAPt> records(5);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].y = static_cast<float>(i * i);   // 0 1 4 9 16
    std::vector<CORVAPt*> list;
    for (CORVAPt& r : records)
        list.push_back(&r);
    struct Case {
        int a, b;
        float expected;
    };
    for (const Case& c : {Case{1, 3, 2.5f}, Case{0, 5, 6.0f}, Case{3, 3, 0.0f}, Case{4, 2, 0.0f}, Case{3, 9, 12.5f},
                          Case{-2, 1, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        EXPECT_FLOAT_EQ(CORVAKerbixCore::AverageRecordValue(list, &CORVAPt::y, c.a, c.b), c.expected);
    }
    list[2] = nullptr;
    EXPECT_FLOAT_EQ(CORVAKerbixCore::AverageRecordValue(list, &CORVAPt::y, 1, 4), 5.0f);
}

// ---- manual block-out ---------------------------------------------------------------------------

class CursorView : public CORVAView {
public:
    void SetCursorMode(int mode) override { modes.push_back(mode); }
    void Redraw() override {}
    std::vector<int> modes;
};

class RecordingWizard : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return 3; }
    void AutosaveProgress(int increment) override { autosaves.push_back(increment); }
    std::vector<int> autosaves;
};

class KerbixBlockOutManuallyTest : public ::testing::Test {
protected:
    static constexpr float DomeRadius = 20.0f;
    static constexpr float DipRadius = 5.0f;
    static constexpr float DipDepth = 3.0f;

    KerbixBlockOutManuallyTest()
    {
        orvena::volume::RegisterRegionOffset();
        doc.m_pWorkflowDlg = &wizard;
        wax = new CObjTriMesh(MakeDomeWithDip(40, 80, DomeRadius, DipRadius, DipDepth));
        wax->SetName("WaxModel");
        wax->SetStatus("Calculated");
        wax->SetColor(0xD7C6FF);
        doc.AddObject(nullptr, wax, 0);
    }
    ~KerbixBlockOutManuallyTest() override
    {
        doc.m_pWorkflowDlg = nullptr;
        orvena::mesh::SetRegionOffsetFunction({});
    }

    // Tags the triangles around the dip 1, the rest 0.
    void SelectDip()
    {
        for (size_t t = 0; t < wax->m_vTriangles.size(); ++t) {
            float c[3];
            wax->GetTriangleCenter(static_cast<int>(t), c);
            wax->m_vTriangles[t].tag = c[0] * c[0] + c[1] * c[1] < 64.0f ? 1 : 0;
        }
    }

    float DeepestBelowDome(const CObjTriMesh& mesh) const
    {
        float deepest = 0.0f;
        for (const CORVAPt& p : mesh.m_vPoints)
            if (p.x * p.x + p.y * p.y <= DipRadius * DipRadius && p.z > 0.5f * DomeRadius)
                deepest = std::max(deepest, DomeRadius - std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
        return deepest;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CursorView view;
    RecordingWizard wizard;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
    CObjTriMesh* wax = nullptr;
};

TEST_F(KerbixBlockOutManuallyTest, FillsTheSelectionAndReplacesTheWaxModelInAnUndoStep)
{
    SelectDip();
    CORVAKerbixCore core;
    ASSERT_EQ(core.BlockOutManually(*wax), 0);

    auto* replaced = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WaxModel"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, wax);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_LT(DeepestBelowDome(*replaced), 0.5f * DipDepth);
    EXPECT_FLOAT_EQ(replaced->m_fTransparency, 0.75f);
    EXPECT_EQ(replaced->GetColor(), 0xD7C6FFu);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Blockout manual");
    EXPECT_EQ(doc.m_nToolUndoState, 1);
    EXPECT_EQ(wizard.autosaves, std::vector<int>{0});
    EXPECT_EQ(view.modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(services.status.GetText(0), "Ready");
    EXPECT_TRUE(services.ui.Messages().empty());

    // Undo brings the previous wax model back.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().FindByName("WaxModel"), wax);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

TEST_F(KerbixBlockOutManuallyTest, AFailedFillShowsItsMessageAndLeavesTheDocumentAsItWas)
{
    SelectDip();
    // Without an offset surface the fill fails at its first region.
    orvena::mesh::SetRegionOffsetFunction({});
    services.ui.ExpectMessage("Error blocking out manually!");
    CORVAKerbixCore core;
    EXPECT_EQ(core.BlockOutManually(*wax), -1);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().FindByName("WaxModel"), wax);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    EXPECT_EQ(doc.m_nToolUndoState, -1);
    EXPECT_TRUE(wizard.autosaves.empty());
    EXPECT_EQ(view.modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(services.status.GetText(0), "Ready");
}

TEST_F(KerbixBlockOutManuallyTest, AnEmptySelectionIsPassedOnAndTheFillDecides)
{
    // Nothing tagged 1: the fill has no region to close and fails, so the
    // tool shows its message and keeps the wax model.
    for (CORVAMeshTri& t : wax->m_vTriangles)
        t.tag = 0;
    services.ui.ExpectMessage("Error blocking out manually!");
    CORVAKerbixCore core;
    EXPECT_EQ(core.BlockOutManually(*wax), -1);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().FindByName("WaxModel"), wax);
    EXPECT_TRUE(wizard.autosaves.empty());
}

TEST_F(KerbixBlockOutManuallyTest, WithoutADocumentNothingIsFilled)
{
    SelectDip();
    CORVAAfxObject::ScopedOverride noDocument{nullptr, &view, nullptr};
    CORVAKerbixCore core;
    services.ui.ExpectMessage("Error blocking out manually!");
    EXPECT_EQ(core.BlockOutManually(*wax), -1);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().FindByName("WaxModel"), wax);
}

}   // namespace
