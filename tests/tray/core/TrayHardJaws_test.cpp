// The initial tray over the hard jaws of the synthetic family: a post close
// to a crown wall, V-notches beside leaning crowns, two crowns 2 mm apart,
// an edentulous jaw whose contour lies on the scan rather than on the work
// model, and a steep outer flank under the contour. Built from the work
// model as the design step builds it, the tray must be a sound solid: no
// crossing, no fold, no degenerate triangle, no thin material at the rim,
// and no gap bridged that is wider than the spacer's rule fills, none
// narrower followed.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshFingerprint.h"
#include "support/MonitorCapture.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/TrayFlaws.h"

namespace {

using namespace orvena::test;

// A hard jaw's work model and what it was made from, built once per jaw.
struct PreparedJaw {
    SyntheticJawModel jaw;
    CObjTriMesh work;
    std::vector<CORVAPt> direction;
};

// Triangles without area or with an angle under half a degree.
struct DegenerateFigures {
    int count = 0;
    int nearRim = 0;   // within 0.5 of the inner or the outer border
    double smallestArea = 1e30;
    double smallestAngleDeg = 180.0;
    TrayVec at{};
    std::string first;   // the first one's corners, edges, side and place from the borders
    std::string Describe() const
    {
        std::ostringstream s;
        s << first << "; " << count << " degenerate triangles (" << nearRim << " at the rim), smallest area "
          << smallestArea << " mm², smallest angle " << smallestAngleDeg << "°, one at " << at[0] << ", " << at[1]
          << ", " << at[2];
        return s.str();
    }
};

DegenerateFigures DegenerateTriangles(const CObjTriMesh& mesh, const CObjPtCloud& inner, const CObjPtCloud& outer)
{
    DegenerateFigures figures;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt* c[3] = {&mesh.m_vPoints[static_cast<size_t>(t.i0)], &mesh.m_vPoints[static_cast<size_t>(t.i1)],
                               &mesh.m_vPoints[static_cast<size_t>(t.i2)]};
        double e[3][3];
        double len[3];
        for (int k = 0; k < 3; ++k) {
            const CORVAPt &a = *c[k], &b = *c[(k + 1) % 3];
            e[k][0] = static_cast<double>(b.x) - a.x;
            e[k][1] = static_cast<double>(b.y) - a.y;
            e[k][2] = static_cast<double>(b.z) - a.z;
            len[k] = std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
        }
        const double cx = e[0][1] * e[2][2] - e[0][2] * e[2][1], cy = e[0][2] * e[2][0] - e[0][0] * e[2][2],
                     cz = e[0][0] * e[2][1] - e[0][1] * e[2][0];
        const double area = 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
        double smallest = 180.0;
        for (int k = 0; k < 3; ++k) {
            // The angle between the edges leaving corner k.
            const double* a = e[k];
            const double* b = e[(k + 2) % 3];
            const double dot = -(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
            const double denominator = len[k] * len[(k + 2) % 3];
            const double angle = denominator > 0.0
                                     ? std::acos(std::clamp(dot / denominator, -1.0, 1.0)) * 180.0 / 3.14159265358979
                                     : 0.0;
            smallest = std::min(smallest, angle);
        }
        figures.smallestArea = std::min(figures.smallestArea, area);
        figures.smallestAngleDeg = std::min(figures.smallestAngleDeg, smallest);
        if (area < 1e-8 || smallest < 0.5) {
            const TrayVec p{c[0]->x, c[0]->y, c[0]->z};
            if (figures.count == 0) {
                figures.at = p;
                std::ostringstream d;
                d << "first: tag " << t.tag << ", area " << area << ", angle " << smallest << ", edges " << len[0]
                  << " " << len[1] << " " << len[2] << ", " << DistanceToCurve(inner, p) << " from the inner border, "
                  << DistanceToCurve(outer, p) << " from the outer";
                figures.first = d.str();
            }
            ++figures.count;
            if (std::min(DistanceToCurve(inner, p), DistanceToCurve(outer, p)) < 0.5f)
                ++figures.nearRim;
        }
    }
    return figures;
}

// The material at the rim: from points of the inner surface (the block of
// triangles tagged 0) between `nearest` and `farthest` from the inner border,
// rays into the solid along the inner face's normal to the far side.
struct RimFigures {
    int measured = 0;
    int thin = 0;   // under TrayThinLimit
    float thinnest = 1e9f;
    TrayVec thinnestAt{};
    float thinnestFromRim = 0.0f;
    std::string Describe() const
    {
        std::ostringstream s;
        s << thin << " of " << measured << " rim points under " << TrayThinLimit << " mm, thinnest " << thinnest
          << " mm at " << thinnestAt[0] << ", " << thinnestAt[1] << ", " << thinnestAt[2] << " (" << thinnestFromRim
          << " mm from the rim)";
        return s.str();
    }
};

// The distance from a curve's points, looked up in cells of `reach`: exact
// below reach, `reach` or more beyond.
class CurveNeighbourhood {
public:
    CurveNeighbourhood(const CObjPtCloud& curve, float reach) : m_reach(reach)
    {
        for (const CORVAPt& p : curve.m_vPoints)
            m_cells[Key(Cell(p.x), Cell(p.y), Cell(p.z))].push_back({p.x, p.y, p.z});
    }
    float Distance(const TrayVec& p) const
    {
        float best = m_reach;
        const int64_t cx = Cell(p[0]), cy = Cell(p[1]), cz = Cell(p[2]);
        for (int64_t i = cx - 1; i <= cx + 1; ++i)
            for (int64_t j = cy - 1; j <= cy + 1; ++j)
                for (int64_t k = cz - 1; k <= cz + 1; ++k) {
                    const auto found = m_cells.find(Key(i, j, k));
                    if (found == m_cells.end())
                        continue;
                    for (const TrayVec& q : found->second)
                        best = std::min(best, std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]));
                }
        return best;
    }

private:
    int64_t Cell(float v) const { return static_cast<int64_t>(std::floor(v / m_reach)); }
    static int64_t Key(int64_t i, int64_t j, int64_t k) { return ((i + 100000) * 200000 + (j + 100000)) * 200000 + k; }
    float m_reach;
    std::unordered_map<int64_t, std::vector<TrayVec>> m_cells;
};

RimFigures RimMaterial(CObjTriMesh& tray, const CObjPtCloud& innerBorder, float nearest, float farthest)
{
    const CurveNeighbourhood rimCurve(innerBorder, farthest + 0.1f);
    RimFigures figures;
    tray.ComputeBoundingBox();
    const CORVAMeshGrid* grid = tray.BuildMeshGrid(1.0f);
    for (size_t index = 0; index < tray.m_vTriangles.size(); ++index) {
        const CORVAMeshTri& t = tray.m_vTriangles[index];
        if (t.tag != 0)
            continue;
        const CORVAPt &a = tray.m_vPoints[static_cast<size_t>(t.i0)], &b = tray.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = tray.m_vPoints[static_cast<size_t>(t.i2)];
        const TrayVec centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        const float fromRim = rimCurve.Distance(centre);
        if (fromRim < nearest || fromRim > farthest)
            continue;
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length < 1e-12f)
            continue;
        // The inner face's normal points to the model; the material lies against it.
        const float dir[3] = {-n[0] / length, -n[1] / length, -n[2] / length};
        // Clear of the grid walk's start behind the ray.
        constexpr float Lead = 0.01f;
        const float start[3] = {centre[0] + Lead * dir[0], centre[1] + Lead * dir[1], centre[2] + Lead * dir[2]};
        int triangle = -1;
        float hit[3];
        const float d = grid->IntersectRay(start, dir, triangle, hit, nullptr);
        if (triangle < 0 || static_cast<size_t>(triangle) == index)
            continue;
        ++figures.measured;
        const float wall = d + Lead;
        if (wall < TrayThinLimit)
            ++figures.thin;
        if (wall < figures.thinnest) {
            figures.thinnest = wall;
            figures.thinnestAt = centre;
            figures.thinnestFromRim = fromRim;
        }
    }
    return figures;
}

// A gap of the jaw: points in its middle, the direction across it.
struct Gap {
    std::string name;
    std::vector<TrayVec> middle;
    TrayVec across{};
};

std::vector<Gap> GapsOf(const SyntheticJawModel& jaw)
{
    std::vector<Gap> gaps;
    if (!jaw.slot.middle.empty())
        gaps.push_back({"post slot", jaw.slot.middle, jaw.slot.across});
    for (const JawNotch& notch : jaw.notches)
        gaps.push_back(
            {"notch " + std::to_string(notch.first) + "-" + std::to_string(notch.second), notch.middle, notch.across});
    if (!jaw.spacing.middle.empty()) {
        // Up and down the space from mid-crown height.
        Gap gap{"space " + std::to_string(jaw.spacing.first) + "-" + std::to_string(jaw.spacing.second),
                {},
                jaw.spacing.across};
        const TrayVec& m = jaw.spacing.middle.front();
        for (int k = -8; k <= 8; ++k) {
            const float h = 0.25f * static_cast<float>(k);
            gap.middle.push_back({m[0] + h * jaw.axis[0], m[1] + h * jaw.axis[1], m[2] + h * jaw.axis[2]});
        }
        gaps.push_back(std::move(gap));
    }
    return gaps;
}

// The width of the work model's free space across a gap's middle point
// (rays both ways; -1 where one finds nothing within 4 mm).
float WidthAcross(CObjTriMesh& work, const TrayVec& p, const TrayVec& across)
{
    const TrayVec back{-across[0], -across[1], -across[2]};
    TrayVec a, b;
    if (!FirstLineHit(work, p, across, a) || !FirstLineHit(work, p, back, b))
        return -1.0f;
    const float da = std::hypot(a[0] - p[0], a[1] - p[1], a[2] - p[2]),
                db = std::hypot(b[0] - p[0], b[1] - p[1], b[2] - p[2]);
    return da < 4.0f && db < 4.0f ? da + db : -1.0f;
}

// The spacer's rule at the gaps: where the gap is narrower than 2 S + 0.6
// the inner surface closes over it (no tray material stands in it as a
// fin), where it is wider than 2 S + 2 c (c the closing, 0.3, or 0.4 on a
// jaw where the narrower one left a tunnel) the inner surface follows its
// walls, so that the tray's material reaches down into it. Each middle
// point stands for 0.25 mm of the gap's depth and is judged with a margin of
// 0.2 beyond either limit: a point of a wide gap outside the tray's solid is
// bridged (the tray passes over it, and the work model's wall beside it, the
// triangles within half the gap's width and 0.3 of the point, is lost to the
// tray); a point of a narrow gap wider than twice the spacer inside the
// solid is a fin.
struct BridgeFigures {
    int wide = 0;      // middle points of gaps wider than the rule
    int bridged = 0;   // of them outside the tray
    int narrow = 0;    // middle points of gaps narrower than the rule, wider than 2 S
    int fins = 0;      // of them inside the tray
    double wallArea = 0.0;
    std::string where, finWhere;
};

BridgeFigures BridgedGaps(CObjTriMesh& tray, CObjTriMesh& work, const SyntheticJawModel& jaw, float spacer,
                          float closing)
{
    BridgeFigures figures;
    const float wideFrom = 2.0f * spacer + 2.0f * closing + 0.2f;
    const float narrowUpTo = 2.0f * spacer + 0.6f - 0.2f;
    const auto place = [](const Gap& gap, float width, const TrayVec& p) {
        std::ostringstream s;
        s << gap.name << " (" << width << " mm wide) at " << p[0] << ", " << p[1] << ", " << p[2];
        return s.str();
    };
    std::vector<std::pair<TrayVec, float>> lost;
    for (const Gap& gap : GapsOf(jaw))
        for (const TrayVec& p : gap.middle) {
            const float width = WidthAcross(work, p, gap.across);
            if (width > wideFrom) {
                ++figures.wide;
                if (InsideClosedMesh(tray, p))
                    continue;
                ++figures.bridged;
                lost.emplace_back(p, 0.5f * width + 0.3f);
                if (figures.where.empty())
                    figures.where = place(gap, width, p);
            } else if (width > 2.0f * spacer && width < narrowUpTo) {
                ++figures.narrow;
                if (!InsideClosedMesh(tray, p))
                    continue;
                ++figures.fins;
                if (figures.finWhere.empty())
                    figures.finWhere = place(gap, width, p);
            }
        }
    for (const CORVAMeshTri& t : work.m_vTriangles) {
        const CORVAPt &a = work.m_vPoints[static_cast<size_t>(t.i0)], &b = work.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = work.m_vPoints[static_cast<size_t>(t.i2)];
        const TrayVec centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        for (const auto& [p, reach] : lost)
            if (std::hypot(centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]) < reach) {
                const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
                const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                figures.wallArea += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                break;
            }
    }
    return figures;
}

// A row: the jaw, the spacer, the wall and the edge thickness, and where
// the contour lies: snapped onto the work model as the contour step draws
// it, or left on the scan and moved by small offsets.
struct HardCase {
    const char* name;
    const char* jaw;
    float spacer, thickness, edge;
    bool contourOnScan = false;
    float lift = 0.0f, phase = 0.0f;
};
void PrintTo(const HardCase& c, std::ostream* out) { *out << c.name; }

class TrayHardJaws : public ::testing::TestWithParam<HardCase> {
protected:
    TrayHardJaws() : savedWidth(CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist)
    {
        CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = 2.5f;
    }
    ~TrayHardJaws() override { CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = savedWidth; }

    // The jaw's work model, made once: direction, block-out, merge.
    PreparedJaw& Prepare(const std::string& name)
    {
        static std::map<std::string, std::unique_ptr<PreparedJaw>> cache;
        std::unique_ptr<PreparedJaw>& slot = cache[name];
        if (!slot) {
            const auto member = std::find_if(HardJawFamily().begin(), HardJawFamily().end(),
                                             [&](const JawFamilyMember& m) { return m.name == name; });
            EXPECT_NE(member, HardJawFamily().end()) << name;
            slot = std::make_unique<PreparedJaw>();
            if (member == HardJawFamily().end())
                return *slot;
            slot->jaw = MakeJaw(member->spec);
            PaintJaw(slot->jaw.mesh);
            CObjTriMesh optDirModel, material, wax;
            CObjPtCloud direction;
            EXPECT_EQ(core.ComputeOptimalDirection(slot->jaw.mesh, optDirModel, direction), 0);
            EXPECT_EQ(core.ComputeBlockOut(optDirModel, direction, material, wax), 0);
            EXPECT_EQ(core.MergeWorkModel(material, wax, slot->work), 0);
            slot->direction = direction.m_vPoints;
        }
        return *slot;
    }

    // The initial tray of the row over its jaw.
    int Build(const HardCase& row, PreparedJaw*& prepared)
    {
        prepared = &Prepare(row.jaw);
        auto* direction = new CObjPtCloud();
        for (const CORVAPt& p : prepared->direction)
            direction->AddPoint(p);
        direction->SetName("OptDir");
        doc.AddObject(nullptr, direction, 0);
        CObjPtCloud contour;
        if (row.lift != 0.0f || row.phase != 0.0f) {
            const auto member = std::find_if(HardJawFamily().begin(), HardJawFamily().end(),
                                             [&](const JawFamilyMember& m) { return m.name == row.jaw; });
            JawSpec moved = member->spec;
            moved.contourLift = row.lift;
            moved.contourPhase = row.phase;
            contour = MakeJaw(moved).contour;
        } else {
            contour = prepared->jaw.contour;
        }
        if (!row.contourOnScan)
            SnapCurveOnto(contour, prepared->work);
        for (CORVAPt& p : contour.m_vPoints) {
            p.nx = row.edge;
            p.ny = p.nz = 0.0f;
        }
        CObjTriMesh work = prepared->work;
        std::vector<CObjPtCloud*> locals;
        return core.BuildInitialTray(work, contour, locals, row.spacer, row.thickness, 0.0f, tray, noGo, inner, outer);
    }

    MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    float savedWidth;
    CORVAKerbixCore core;
    CObjTriMesh tray, noGo;
    CObjPtCloud inner, outer;
};

std::string Describe(const TrayFlaws& flaws)
{
    std::ostringstream s;
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& f = flaws.flaws[static_cast<size_t>(k)];
        if (f.count == 0)
            continue;
        s << TrayFlawName(k) << " " << f.count << " in " << f.places << " places at " << f.where[0] << ", "
          << f.where[1] << ", " << f.where[2];
        if (f.measure > 0.0f)
            s << " (" << f.measure << " mm)";
        s << "; ";
    }
    if (flaws.failed)
        s << "inspection failed";
    return s.str();
}

// The initial tray of a hard jaw is a sound solid: the program's own
// inspection finds nothing, no triangles cross (exact predicates), no edge
// folds, no triangle is degenerate, the rim carries at least the printable
// wall from its first 0.1 mm, and no gap wider than the spacer's rule is
// bridged, none narrower followed as a fin.
TEST_P(TrayHardJaws, TheInitialTrayIsASoundSolidAtTheHardPlace)
{
    const HardCase& row = GetParam();
    PreparedJaw* prepared = nullptr;
    ASSERT_EQ(Build(row, prepared), 0);
    const TrayFlaws flaws = InspectTray(tray, 0);
    const int crossings = MeshSelfIntersects(tray);
    const FoldFigures folds = FoldedEdges(tray);
    const DegenerateFigures degenerate = DegenerateTriangles(tray, inner, outer);
    const ThicknessFigures normals = ThinnestPiece(tray);
    const RimFigures rim = RimMaterial(tray, inner, 0.1f, 0.5f);
    const bool tunnel = log.Contains("slots closed by 0.40 mm");
    const BridgeFigures bridges = BridgedGaps(tray, prepared->work, prepared->jaw, row.spacer, tunnel ? 0.4f : 0.3f);
    std::cout << "[ hard jaw ] " << row.name << ": scan " << prepared->jaw.mesh.GetNumTriangles() << ", work "
              << prepared->work.GetNumTriangles() << ", tray " << tray.GetNumTriangles() << " triangles; flaws "
              << Describe(flaws) << "crossings " << crossings << "; " << folds.Describe() << "; "
              << degenerate.Describe() << "; along vertex normals " << normals.Describe() << "; rim " << rim.Describe()
              << "; wide gap points " << bridges.wide << ", bridged " << bridges.bridged << ", gap wall "
              << bridges.wallArea << " mm² " << bridges.where << "; narrow gap points " << bridges.narrow << ", fins "
              << bridges.fins << " " << bridges.finWhere << (tunnel ? "; closed wider over a tunnel" : "") << "\n";
    EXPECT_TRUE(flaws.Clean()) << Describe(flaws);
    EXPECT_EQ(crossings, 0);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
    EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
    EXPECT_EQ(rim.thin, 0) << rim.Describe();
    EXPECT_EQ(bridges.bridged, 0) << bridges.wallArea << " mm² of gap wall, first at " << bridges.where;
    EXPECT_EQ(bridges.fins, 0) << "first at " << bridges.finWhere;
}

// A post 1 mm from a crown wall and V-notches beside leaning crowns under
// a spacer (the upper ones where the narrower closing leaves a tunnel), the
// lower notches over none, two crowns 2 mm apart under a spacer; an
// edentulous jaw whose contour lies on its coarse scan, as
// drawn and slid along itself; steep flanks under the contour, on a dentate
// jaw and on an edentulous one with the contour 2 mm under the fold.
const HardCase kCases[] = {
    {"PostWide_S05_T2_E15", "LowerPartialPostWide", 0.5f, 2.0f, 1.5f},
    {"LowerNotches_S05_T2_E15", "LowerPartialNotches", 0.5f, 2.0f, 1.5f},
    {"EdentulousOnScan_S0", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true},
    {"EdentulousOnScan_S0_phase1", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, 0.0f, 0.25f},
    {"LowerNotches_S0_T2_E15", "LowerPartialNotches", 0.0f, 2.0f, 1.5f},
    {"Spaced_S05_T2_E15", "UpperDentateSpaced", 0.5f, 2.0f, 1.5f},
    {"UpperNotches_S05_T2_E15", "UpperPartialNotches", 0.5f, 2.0f, 1.5f},
    {"PostWide_S0_T2_E15", "LowerPartialPostWide", 0.0f, 2.0f, 1.5f},
    {"UpperNotches_S0_T2_E15", "UpperPartialNotches", 0.0f, 2.0f, 1.5f},
    {"Spaced_S0_T2_E15", "UpperDentateSpaced", 0.0f, 2.0f, 1.5f},
    {"EdentulousOnScan_S0_phase3", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, 0.005f, 0.75f},
    {"EdentulousOnScan_S0_phase4", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, -0.004f, 0.13f},
    {"SteepFlank_S0_T2_E15", "LowerDentateSteepFlank", 0.0f, 2.0f, 1.5f},
    {"LowFoldFlank_S0_T2_E15", "LowerEdentulousSteepFlank", 0.0f, 2.0f, 1.5f},
    {"EdentulousOnScan_S0_lift2", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, 0.023f, 0.0f},
    {"EdentulousOnScan_S0_lift5", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, 0.011f, 0.4f},
    {"EdentulousOnScan_S0_lift6", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, -0.017f, 0.6f},
    {"EdentulousOnScan_S0_lift7", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, 0.031f, 0.9f},
    {"EdentulousOnScan_S0_lift8", "LowerEdentulousCoarse", 0.0f, 2.0f, 1.5f, true, 0.002f, 0.05f},
};

INSTANTIATE_TEST_SUITE_P(HardJaws, TrayHardJaws, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HardCase>& info) { return std::string(info.param.name); });

class TrayHardJawsNoGoArea : public TrayHardJaws {};

// Over a zero spacer the no-go area is made from the spacer surface while the
// outer shell is made, and kept only when the mended tray's inner surface is
// still that surface to the bit. On the lower jaw with notches the mends move
// the inner surface: the early area is refused, and the area handed on is the
// one the mended tray gives, as a build on one thread makes it after its
// mends; the tray keeps the tags that area gives it.
TEST_F(TrayHardJawsNoGoArea, OverAZeroSpacerAnInnerSurfaceTheMendsMovedGetsItsOwnNoGoArea)
{
    const HardCase row = kCases[4];
    ASSERT_STREQ(row.name, "LowerNotches_S0_T2_E15");
    PreparedJaw* prepared = nullptr;
    // The early area is made on a thread beside the outer shell's.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(std::max(2, threads));
    const int built = Build(row, prepared);
    omp_set_num_threads(threads);
    ASSERT_EQ(built, 0);
    EXPECT_TRUE(log.Contains("Initial tray: the no-go area is made again from the mended inner surface\n"))
        << log.Text();
    // The inner surface is the one block of triangles the area tagged 0.
    int firstInner = -1, innerCount = 0;
    for (int i = 0; i < tray.GetNumTriangles(); ++i) {
        if (tray.m_vTriangles[static_cast<size_t>(i)].tag != 0)
            continue;
        if (firstInner < 0)
            firstInner = i;
        ASSERT_EQ(i, firstInner + innerCount) << "the inner surface is not one block";
        ++innerCount;
    }
    ASSERT_GT(innerCount, 0);
    CObjTriMesh mended = tray, own;
    ASSERT_EQ(core.BuildNoGoArea(mended, innerCount, firstInner, own), 0);
    const unsigned all = MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                         MeshFingerprint::TriangleNormal;
    ASSERT_GT(noGo.GetNumTriangles(), 0);
    EXPECT_EQ(MeshFingerprint(all).Add(noGo).Value(), MeshFingerprint(all).Add(own).Value());
    EXPECT_EQ(MeshFingerprint(all).Add(tray).Value(), MeshFingerprint(all).Add(mended).Value());
}

}   // namespace
