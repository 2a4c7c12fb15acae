/*
 * Smooths point clouds and triangulated clouds by moving points towards their neighbours, without
 * adding or removing points. Each public method fills the output from the input, gathers one
 * neighbour list per point from the starting positions, iterates on flat arrays of three floats
 * per point and writes the result back. The lists are built once, so they keep describing the
 * starting neighbourhoods while the points move. Four methods share HCPass and differ in the
 * constraint they hand it and in when they stop; the fifth alternates two plain averaging steps.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SmootherSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

using orvena::mesh::smoothing::ReadPositions;
using orvena::mesh::smoothing::WritePositions;

// Hash-grid cell size of the indexed-cloud smoothers in radii.
constexpr float HashGridRadiusFactor = 2.01f;
// Points an indexed cloud's neighbourhood needs for a fitted normal.
constexpr int MinPlaneFitNeighbours = 5;
// Normal-estimation radius of SmoothCloudWithLimit in average point distances.
constexpr float LimitNormalRadiusFactor = 3.5f;

// Neighbours of point i: index[offsets[i]] .. index[offsets[i + 1] - 1].
struct NeighbourLists {
    // Holds one entry more than there are closed lists, starting with 0. Lists of 2, 0 and 3
    // neighbours give 0, 2, 2, 5, so Count(1) is 2 - 2 = 0.
    std::vector<int32_t> offsets{0};
    std::vector<int32_t> index;

    int Count(int i) const { return offsets[i + 1] - offsets[i]; }
    const int32_t* Begin(int i) const { return index.data() + offsets[i]; }
    // Ends the current point's list. It must be called once per point, in point order and also for
    // an empty list, or all later lists shift to the wrong point.
    void Close() { offsets.push_back(static_cast<int32_t>(index.size())); }
};

// How an HC pass treats a point's list and its candidate.
struct HCRules {
    // Sweep-1 divisor for lists of fewer than two (1); otherwise the count.
    bool divideSmallListsByOne = false;
    // With an empty list p is the point's own position (else the empty mean, 0).
    bool emptyListKeepsPosition = false;
};

// One HC pass over positions q (three floats per point): constrain(i, candidate)
// adjusts the candidate in place. Returns the summed displacement.
template <class Constrain>
double HCPass(const NeighbourLists& lists, const HCRules& rules, std::vector<float>& q, std::vector<float>& p,
              std::vector<float>& b, Constrain&& constrain)
{
    // The number of points comes from the closed lists, so q, p and b must each hold three floats
    // for every list.
    const int n = static_cast<int>(lists.offsets.size()) - 1;
    // Sweep 1 reads only q. It stores each point's neighbour mean in p and the step from the point
    // to that mean in b.
    for (int i = 0; i < n; ++i) {
        const size_t o = 3 * static_cast<size_t>(i);
        const int count = lists.Count(i);
        float s[3] = {0.0f, 0.0f, 0.0f};
        const int32_t* nb = lists.Begin(i);
        for (int k = 0; k < count; ++k) {
            const float* qn = q.data() + 3 * static_cast<size_t>(nb[k]);
            s[0] += qn[0];
            s[1] += qn[1];
            s[2] += qn[2];
        }
        // Without neighbours and without emptyListKeepsPosition, p becomes 0 and b becomes -q, so
        // sweep 2 proposes half the position: a coordinate of 10 gives 0 - 0.5 * -10 = 5. A caller
        // that can meet empty lists must replace or refuse that candidate in its constraint.
        for (int c = 0; c < 3; ++c) {
            if (count == 0 && rules.emptyListKeepsPosition)
                p[o + c] = q[o + c];
            else {
                const float div = (count < 2 && rules.divideSmallListsByOne) || count == 0 ? 1.0f
                                                                                           : static_cast<float>(count);
                p[o + c] = s[c] / div;
            }
            b[o + c] = p[o + c] - q[o + c];
        }
    }
    // Sweep 2 needs b complete for all points, hence the separate loop. Of q it reads only the
    // point's own entry, so overwriting q in place does not make the result depend on the point
    // order.
    double moved = 0.0;
    for (int i = 0; i < n; ++i) {
        const size_t o = 3 * static_cast<size_t>(i);
        const int count = lists.Count(i);
        float sb[3] = {0.0f, 0.0f, 0.0f};
        const int32_t* nb = lists.Begin(i);
        for (int k = 0; k < count; ++k) {
            const float* bn = b.data() + 3 * static_cast<size_t>(nb[k]);
            sb[0] += bn[0];
            sb[1] += bn[1];
            sb[2] += bn[2];
        }
        // The mean is pulled back by half the point's own step and half the average step of its
        // neighbours, which counters the shrinking of plain averaging. In one coordinate, a point
        // at 0 with neighbours at 1 and 3 has p = 2 and b = 2; if both neighbours have b = 1, w is
        // 0.25 and the candidate is 2 - (1 + 0.5) = 0.5.
        const float w = count == 0 ? 0.0f : 0.5f / static_cast<float>(count);
        float cand[3];
        for (int c = 0; c < 3; ++c)
            cand[c] = p[o + c] - (0.5f * b[o + c] + w * sb[c]);
        // A refused candidate leaves q unchanged and adds nothing to the displacement sum that the
        // stopping test uses.
        if (!constrain(i, cand))
            continue;
        float d2 = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float d = cand[c] - q[o + c];
            d2 += d * d;
            q[o + c] = cand[c];
        }
        moved += std::sqrt(static_cast<double>(d2));
    }
    return moved;
}

// Passes until the mean displacement is at most `threshold`, at most
// passLimit + 1 of them.
template <class Pass>
void RunStoppingPasses(int n, double threshold, int passLimit, Pass&& pass)
{
    // The pass runs before any test, so even a limit of 0 or below gives one pass.
    int counter = 0;
    for (;;) {
        const double sum = pass(counter);
        // A lower bound of 1 on the divisor keeps an empty set from dividing by zero.
        const double mean = sum / (n < 2 ? 1.0 : static_cast<double>(n));
        if (mean <= threshold)
            break;
        // The counter is compared before it is raised: a limit of 2 lets passes 0, 1 and 2 run and
        // stops after the third.
        if (counter++ >= passLimit)
            break;
    }
}

// Foot of `point` on the line through `origin` along the unit `normal`, and
// its line parameter.
float FootOnLine(const float* point, const float* origin, const float* normal, float* foot)
{
    // As the normal has length 1, t is the signed distance from the origin. For origin 0, normal
    // (0, 0, 1) and point (3, 4, 2), t is 2 and the foot is (0, 0, 2). Reversing the normal flips
    // the sign of t but gives the same foot.
    const float t = (point[0] - origin[0]) * normal[0] + (point[1] - origin[1]) * normal[1] +
                    (point[2] - origin[2]) * normal[2];
    for (int c = 0; c < 3; ++c)
        foot[c] = origin[c] + t * normal[c];
    return t;
}

// A null app means no status output; SmoothCloudAlongNormals relies on this for its quiet mode.
void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// The output's points within the radius of each of its points (itself
// included), through its cloud grid of 3 x its average point distance.
void GatherRadiusLists(CObjPtCloud& cloud, float radius, NeighbourLists& lists)
{
    lists = NeighbourLists{};
    const int n = cloud.GetNumPoints();
    if (n == 0)
        return;
    const float spacing = cloud.GetAveragePointDistance();
    CORVACloudGrid* grid = cloud.GetCloudGrid(CORVASmoother::CloudGridCellFactor * spacing);
    lists.offsets.reserve(static_cast<size_t>(n) + 1);
    std::vector<CORVAPt*> found;
    // Neighbour indices are pointer differences from this address, so m_vPoints must not be
    // resized while the lists are being gathered.
    const CORVAPt* first = cloud.m_vPoints.data();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& pt = cloud.m_vPoints[static_cast<size_t>(i)];
        found.clear();
        // Without a grid each point still gets a closed, empty list, which keeps the lists aligned
        // with the points.
        if (grid)
            grid->GetPointsInRadius(pt.x, pt.y, pt.z, found, radius);
        for (const CORVAPt* f : found)
            lists.index.push_back(static_cast<int32_t>(f - first));
        lists.Close();
    }
}

// Fresh points at the input positions in the output (which may be the input).
void CopyPositionsToPointCloud(CObjPointCloud& input, CObjPointCloud& output, std::vector<float>& positions)
{
    const int n = input.GetNumPoints();
    positions.resize(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* pt = input.GetPoint(i);
        positions[3 * static_cast<size_t>(i)] = pt->x;
        positions[3 * static_cast<size_t>(i) + 1] = pt->y;
        positions[3 * static_cast<size_t>(i) + 2] = pt->z;
    }
    // Input and output may be the same object, so all positions have to be read before the points
    // are cleared.
    output.ClearPoints();
    for (int i = 0; i < n; ++i)
        output.AddNewPoint(positions[3 * static_cast<size_t>(i)], positions[3 * static_cast<size_t>(i) + 1],
                           positions[3 * static_cast<size_t>(i) + 2]);
    output.ComputeBoundingBox();
}

// Expects q to hold a triple for each point of the cloud, in the cloud's own order.
void WritePointCloudPositions(const std::vector<float>& q, CObjPointCloud& cloud)
{
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        cloud.GetPoint(i)->SetCoords(q[3 * static_cast<size_t>(i)], q[3 * static_cast<size_t>(i) + 1],
                                     q[3 * static_cast<size_t>(i) + 2]);
}

// For every point of the indexed cloud, the other points within the radius;
// with `fit`, also a fitted normal per point (first component 2: none).
void GatherIndexedLists(CORVASmoother& smoother, CObjPointCloud& cloud, float radius, NeighbourLists& lists,
                        std::vector<float>* normals)
{
    lists = NeighbourLists{};
    const int n = cloud.GetNumPoints();
    // The grid hands back point pointers, and mark turns them into indices. Whatever mark held
    // before is overwritten.
    for (int i = 0; i < n; ++i)
        cloud.GetPoint(i)->mark = i;
    CObjPointCloudHashGrid* grid = n > 0 ? cloud.GetHashGrid(HashGridRadiusFactor * radius) : nullptr;
    // This scratch cloud only borrows pointers to points of the cloud being smoothed; it is
    // refilled for each point and emptied again at the end.
    CObjPointCloud list(0, 0);
    if (normals)
        normals->assign(3 * static_cast<size_t>(n), 0.0f);
    lists.offsets.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        CORVAPoint* pt = cloud.GetPoint(i);
        list.m_vPoints.clear();
        if (grid)
            grid->CollectNeighbours(pt, &list, radius);
        // The point itself must not count as its own neighbour: it would drag the mean towards the
        // old position and count towards the minimum for the plane fit.
        std::erase(list.m_vPoints, pt);
        for (const CORVAPoint* f : list.m_vPoints)
            lists.index.push_back(f->mark);
        lists.Close();
        if (!normals)
            continue;
        float* normal = normals->data() + 3 * static_cast<size_t>(i);
        float centre[3];
        // A component of a unit normal never exceeds 1, so 2 in the first one can mark "no
        // normal"; the reader tests for more than 1.5. The count is tested first, so the fit is
        // not tried on fewer than five neighbours.
        if (list.GetNumPoints() < MinPlaneFitNeighbours || smoother.regMath.FitPlaneToPoints(list, centre, normal) != 0)
            normal[0] = 2.0f;
    }
    list.m_vPoints.clear();
}

}   // namespace

// HC smoothing in which each point may only slide along the line through its starting position in
// the direction of its fitted normal. That keeps points from drifting sideways within the surface.
// Passes stop once the mean displacement falls to a fraction of the point spacing or the limit is
// reached.
void CORVASmoother::SmoothPointCloudByPlaneFit(CObjPointCloud& input, CObjPointCloud& output, float radius,
                                               int passLimit)
{
    SetStatus(m_pApp, "Copying...");
    // Taken before the copy, because the copy clears the input's points when both clouds are the
    // same object.
    const float spacing = input.GetAveragePointDistance();
    std::vector<float> o;
    CopyPositionsToPointCloud(input, output, o);
    const int n = output.GetNumPoints();
    SetStatus(m_pApp, "Gridding...");
    SetStatus(m_pApp, "Calculating neighbors...");
    NeighbourLists lists;
    std::vector<float> normals;
    GatherIndexedLists(*this, output, radius, lists, &normals);

    std::vector<float> q = o, p(o.size()), b(o.size());
    const HCRules rules{.divideSmallListsByOne = true, .emptyListKeepsPosition = true};
    const auto constrain = [&](int i, float* cand) {
        const float* normal = normals.data() + 3 * static_cast<size_t>(i);
        const float* origin = o.data() + 3 * static_cast<size_t>(i);
        // Without a fitted normal there is no line to slide on, so the point is put back on its
        // starting position in every pass.
        if (normal[0] > 1.5f) {
            for (int c = 0; c < 3; ++c)
                cand[c] = origin[c];
        } else {
            float foot[3];
            // The line runs through the starting position, not through the centre of the fitted
            // plane, so a point that needs no smoothing is not pulled onto that plane.
            FootOnLine(cand, origin, normal, foot);
            for (int c = 0; c < 3; ++c)
                cand[c] = foot[c];
        }
        return true;
    };
    if (n > 0)
        RunStoppingPasses(n, HCStopFraction * static_cast<double>(spacing), passLimit, [&](int pass) {
            SetStatus(m_pApp, StrPrintf("Iteration: %d", pass));
            return HCPass(lists, rules, q, p, b, constrain);
        });
    WritePointCloudPositions(q, output);
    output.ComputeBoundingBox();
    // The hash grid was built from the starting positions and no longer matches the moved points.
    output.DeleteGrids();
    SetStatus(m_pApp, "Ready");
}

// HC smoothing along fitted normals with a fixed number of passes and no stopping test. The output
// also receives the fitted normals, and tag 1 or -1 tells whether the fit succeeded. Here the
// neighbour lists include the point itself, in the mean as well as in the fit.
void CORVASmoother::SmoothCloudAlongNormals(CObjPtCloud& input, CObjPtCloud& output, float radius, int passes,
                                            bool quiet)
{
    CORVAApp* app = quiet ? nullptr : m_pApp;
    if (&output != &input)
        output = input;
    std::vector<float> o;
    ReadPositions(output.m_vPoints, o);
    const int n = output.GetNumPoints();
    SetStatus(app, "Gridding cloud...");
    SetStatus(app, "Calculating neighbors...");
    NeighbourLists lists;
    GatherRadiusLists(output, radius, lists);
    std::vector<CORVAPt*> list;
    CCalcFitPlane planeFit;
    // All normals are fitted before the first pass, so they describe the unsmoothed surface and
    // stay fixed during the iterations.
    for (int i = 0; i < n; ++i) {
        CORVAPt& pt = output.m_vPoints[static_cast<size_t>(i)];
        list.clear();
        for (int k = 0; k < lists.Count(i); ++k)
            list.push_back(&output.m_vPoints[static_cast<size_t>(lists.Begin(i)[k])]);
        float centre[3], normal[3];
        if (planeFit.FitPlaneToPointList(std::span<CORVAPt* const>(list), centre, normal) == 0) {
            pt.nx = normal[0];
            pt.ny = normal[1];
            pt.nz = normal[2];
            pt.tag = 1;
        } else {
            pt.tag = -1;
        }
    }

    std::vector<float> q = o, p(o.size()), b(o.size());
    const auto constrain = [&](int i, float* cand) {
        const CORVAPt& pt = output.m_vPoints[static_cast<size_t>(i)];
        const float* origin = o.data() + 3 * static_cast<size_t>(i);
        // A failed fit keeps the point at its start; its nx, ny and nz stay as copied from the
        // input and must not serve as a direction here.
        if (pt.tag != 1) {
            for (int c = 0; c < 3; ++c)
                cand[c] = origin[c];
            return true;
        }
        const float normal[3] = {pt.nx, pt.ny, pt.nz};
        float foot[3];
        FootOnLine(cand, origin, normal, foot);
        for (int c = 0; c < 3; ++c)
            cand[c] = foot[c];
        return true;
    };
    for (int pass = 0; pass < passes && n > 0; ++pass) {
        SetStatus(app, StrPrintf("Iteration %d", pass));
        HCPass(lists, HCRules{}, q, p, b, constrain);
    }
    WritePositions(q, output.m_vPoints);
    output.ComputeBoundingBox();
    // The stored spacing and the search grids belong to the positions before smoothing, so both
    // are dropped after the write.
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
    SetStatus(app, "Ready");
}

// HC smoothing with neighbours taken from the triangulation instead of a search radius. Points
// that have neighbours can move in any direction, as no normal restricts them.
void CORVASmoother::SmoothTriangCloudHC(CObjTriangCloud& input, CObjTriangCloud& output, int passLimit)
{
    SetStatus(m_pApp, "Copying...");
    const float spacing = input.GetAveragePointDistance();
    if (&output != &input) {
        output.RemoveAllTriangles();
        output.RemoveAllPoints();
        input.CopyTo(output);
    }
    const int n = output.GetNumPoints();
    // GetNeighbourPoints yields pointers; state carries each point's index so that they can be
    // stored as numbers. Its former value is lost.
    for (int i = 0; i < n; ++i)
        output.GetPoint(i)->state = i;
    NeighbourLists lists;
    lists.offsets.reserve(static_cast<size_t>(n) + 1);
    std::vector<CSTLDuplexPoint*> found;
    for (int i = 0; i < n; ++i) {
        found.clear();
        output.GetPoint(i)->GetNeighbourPoints(found);
        for (const CSTLDuplexPoint* f : found)
            lists.index.push_back(f->state);
        lists.Close();
    }
    std::vector<float> q(3 * static_cast<size_t>(n)), p(q.size()), b(q.size());
    for (int i = 0; i < n; ++i)
        output.GetPoint(i)->GetPosition(q[3 * static_cast<size_t>(i)], q[3 * static_cast<size_t>(i) + 1],
                                        q[3 * static_cast<size_t>(i) + 2]);
    // A point without neighbours keeps its place: its correction has no mean.
    const auto constrain = [&](int i, float*) { return lists.Count(i) > 0; };
    if (n > 0)
        RunStoppingPasses(n, HCStopFraction * static_cast<double>(spacing), passLimit, [&](int pass) {
            SetStatus(m_pApp, StrPrintf("Iteration: %d", pass));
            return HCPass(lists, HCRules{.divideSmallListsByOne = true}, q, p, b, constrain);
        });
    for (int i = 0; i < n; ++i)
        output.GetPoint(i)->SetPosition(q[3 * static_cast<size_t>(i)], q[3 * static_cast<size_t>(i) + 1],
                                        q[3 * static_cast<size_t>(i) + 2]);
    output.ComputeBoundingBox();
    SetStatus(m_pApp, "Ready");
}

// Each iteration makes two averaging steps, first with lambda and then with mu. In the usual
// choice lambda is positive and mu negative and slightly larger in magnitude, so that the second
// step undoes the shrinking caused by the first.
void CORVASmoother::SmoothPointCloudLambdaMu(CObjPointCloud& input, float radius, float lambda, float mu,
                                             int iterations, CObjPointCloud& output)
{
    std::vector<float> q;
    CopyPositionsToPointCloud(input, output, q);
    const int n = output.GetNumPoints();
    SetStatus(m_pApp, "Gridding...");
    SetStatus(m_pApp, "Calculating neighbors...");
    NeighbourLists lists;
    GatherIndexedLists(*this, output, radius, lists, nullptr);
    std::vector<float> next(q.size());
    // Moves each point by factor times the mean offset to its neighbours. In one coordinate, a
    // point at 0 with neighbours at 1 and 3 and a factor of 0.5 moves by 0.5 * 4 / 2 = 1. A point
    // without neighbours stays.
    const auto step = [&](float factor) {
        for (int i = 0; i < n; ++i) {
            const size_t o = 3 * static_cast<size_t>(i);
            const int count = lists.Count(i);
            float u[3] = {0.0f, 0.0f, 0.0f};
            const int32_t* nb = lists.Begin(i);
            for (int k = 0; k < count; ++k)
                for (int c = 0; c < 3; ++c)
                    u[c] += q[3 * static_cast<size_t>(nb[k]) + c] - q[o + c];
            for (int c = 0; c < 3; ++c)
                next[o + c] = q[o + c] + (count > 0 ? factor * u[c] / static_cast<float>(count) : 0.0f);
        }
        // Results go to a second array and are swapped in only after the full sweep, so each point
        // sees its neighbours' positions from before the step.
        q.swap(next);
    };
    for (int it = 0; it < iterations && n > 0; ++it) {
        SetStatus(m_pApp, StrPrintf("Iteration: %d", it));
        step(lambda);
        step(mu);
    }
    WritePointCloudPositions(q, output);
    output.ComputeBoundingBox();
    output.DeleteGrids();
    SetStatus(m_pApp, "Ready");
}

// HC smoothing along the normals in which no point ends further than |limit| from its starting
// position, up to rounding. The limit is a length in the cloud's units and covers the whole run,
// not a single pass. The normals come from the input or are estimated first.
int CORVASmoother::SmoothCloudWithLimit(CObjPtCloud& input, CObjPtCloud& output, float radius, int passes, float limit,
                                        bool normalsGiven)
{
    CObjPtCloud estimated;
    CObjPtCloud* source = &input;
    if (!normalsGiven) {
        const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
        CORVAPtCloudFunc normalsFunc;
        normalsFunc.m_pMonitor = m_pMonitor;
        normalsFunc.m_pApp = nullptr;
        // The radius for the normals follows the point spacing and is independent of the smoothing
        // radius passed in.
        normalsFunc.ComputeNormalsToCloud(input, estimated, LimitNormalRadiusFactor * input.GetAveragePointDistance(),
                                          0);
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Calculating normals");
        source = &estimated;
    }
    int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    // With estimated normals this copies the estimated cloud, even when output and input are the
    // same object.
    if (&output != source)
        output = *source;
    std::vector<float> o, normals;
    ReadPositions(output.m_vPoints, o);
    normals.resize(o.size());
    for (size_t i = 0; i < output.m_vPoints.size(); ++i) {
        normals[3 * i] = output.m_vPoints[i].nx;
        normals[3 * i + 1] = output.m_vPoints[i].ny;
        normals[3 * i + 2] = output.m_vPoints[i].nz;
    }
    const int n = output.GetNumPoints();
    // Requests the grid with the same cell size that GatherRadiusLists uses, inside the stretch
    // timed as copy and grid.
    if (n > 0)
        output.GetCloudGrid(CloudGridCellFactor * output.GetAveragePointDistance());
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Copy+grid");
    timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    NeighbourLists lists;
    GatherRadiusLists(output, radius, lists);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Neighbors");
    timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    std::vector<float> q = o, p(o.size()), b(o.size());
    // The sign of the limit is dropped, so -0.1 and 0.1 bound the movement alike.
    const float bound = std::fabs(limit);
    const auto constrain = [&](int i, float* cand) {
        const float* origin = o.data() + 3 * static_cast<size_t>(i);
        const float* normal = normals.data() + 3 * static_cast<size_t>(i);
        float foot[3];
        float t = FootOnLine(cand, origin, normal, foot);
        // A non-finite normal or candidate makes t non-finite, and it would then spread to the
        // neighbours in the next pass; the starting position takes its place. A zero normal gives
        // t = 0, which also leaves the point at its start.
        if (!std::isfinite(t)) {
            for (int c = 0; c < 3; ++c)
                cand[c] = origin[c];
            return true;
        }
        // t is measured from the starting position in each pass, so the clamp bounds the total
        // movement. With a bound of 0.1, t = -0.25 becomes -0.1 and the foot is computed again
        // from it.
        if (t > bound || t < -bound) {
            t = t < 0.0f ? -bound : bound;
            for (int c = 0; c < 3; ++c)
                foot[c] = origin[c] + t * normal[c];
        }
        for (int c = 0; c < 3; ++c)
            cand[c] = foot[c];
        return true;
    };
    for (int pass = 0; pass < passes && n > 0; ++pass)
        HCPass(lists, HCRules{}, q, p, b, constrain);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, StrPrintf("%d iterations", passes < 0 ? 0 : passes));
    WritePositions(q, output.m_vPoints);
    output.ComputeBoundingBox();
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
    return 0;
}
