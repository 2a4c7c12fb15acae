/*
 * Finds straight runs of points in clouds and keeps the largest group of near-parallel lines.
 * DetectLines scales the dialog's settings for each cloud and calls FindLines, which has
 * DetectLineRegions collect regions, then picks the group and gives its lines a common direction
 * and extent. DetectLineRegions tries untagged points as seeds and lets GrowRegion extend each
 * region. The points' tag links these steps: 0 is free, 1 is taken or already tested, -1 is to be
 * removed. Six floats in lines belong to each region cloud, in the same order, so both vectors
 * must change together.
 */
#include "fitting/CORVADetectLine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CCalcFitLine.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "fitting/CFitDetectLineDlg.h"
#include "fitting/RegionGrowth.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAUndo.h"
#include "objects/document/CORVAUndoSink.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"

namespace {

// Lines within this angle (radians) of each other are near-parallel.
constexpr double kParallelAngle = 0.17453293;

}   // namespace

CORVADetectLine::COneRegion::COneRegion() { m_vPoints.reserve(1000); }

CORVADetectLine::COneRegion::~COneRegion() = default;

void CORVADetectLine::COneRegion::AddPoint(CORVAPt* point)
{
    // The size is read before push_back, so the update gets the number of points already summed,
    // without the new one.
    orvena::fitting::AddToRunningScatter(m_fScatter, m_fMean, m_vPoints.size(), *point);
    m_vPoints.push_back(point);
}

void CORVADetectLine::COneRegion::ComputeDirection()
{
    const float* C = m_fScatter;
    // With C as xx, xy, xz, yy, yz, zz, M is trace(C) times the identity minus C, which turns the
    // largest spread into the smallest singular value. Points along x with C = (4, 0, 0, 0, 0, 0)
    // give the diagonal 0, 4, 4, and the third vector is x.
    const float M[6] = {C[3] + C[5], -C[1], -C[2], C[0] + C[5], -C[4], C[0] + C[3]};
    float U[9], sigma[3];
    orvena::fitting::SymmetricSvd3(M, U, sigma);
    m_fDirection[0] = U[6];
    m_fDirection[1] = U[7];
    m_fDirection[2] = U[8];
}

// Compacts the list in place, keeping the order. Removed points get tag 0 and can join or seed a
// later region. Mean, scatter and direction are not recomputed; DetectLineRegions fits its line
// anew from the members that remain.
void CORVADetectLine::COneRegion::RemoveMarked(int mark)
{
    size_t kept = 0;
    for (CORVAPt* p : m_vPoints) {
        if (p->tag == mark)
            p->tag = 0;
        else
            m_vPoints[kept++] = p;
    }
    m_vPoints.resize(kept);
}

int CORVADetectLine::COneRegion::AddPoints(const std::vector<CORVAPt*>& points)
{
    if (points.size() <= 2)
        return -1;
    int added = 0;
    for (CORVAPt* p : points)
        if (p->tag != 1) {
            AddPoint(p);
            ++added;
        }
    // With fewer than three new points the result is -1, yet those points stay in the region and
    // the direction is not updated.
    if (added <= 2)
        return -1;
    ComputeDirection();
    return 0;
}

void CORVADetectLine::COneRegion::AddPointAndUpdate(CORVAPt* point)
{
    AddPoint(point);
    ComputeDirection();
}

void CORVADetectLine::COneRegion::CopyToCloud(CObjPtCloud& cloud) const
{
    orvena::fitting::CopyPointsToCloud(m_vPoints, nullptr, cloud);
}

float CORVADetectLine::COneRegion::SquaredDistance(const CORVAPt& q) const
{
    // The line passes through the mean, and the direction must have unit length for |d x u| to be
    // the distance. The square is returned so that GrowRegion can compare it with limit2 without a
    // root.
    const float d[3] = {q.x - m_fMean[0], q.y - m_fMean[1], q.z - m_fMean[2]};
    const float* u = m_fDirection;
    const float c[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
}

float CORVADetectLine::COneRegion::MaxDistance() const
{
    float largest = 0.0f;
    for (const CORVAPt* p : m_vPoints)
        largest = std::max(largest, SquaredDistance(*p));
    return std::sqrt(largest);
}

void CORVADetectLine::COneRegion::Clear()
{
    m_vPoints.clear();
    for (float& v : m_fScatter)
        v = 0.0f;
    for (int a = 0; a < 3; ++a)
        m_fMean[a] = m_fDirection[a] = 0.0f;
}

void CORVADetectLine::COneRegion::ShowPoint(int member, int colour)
{
    if (!m_pView || member < 0 || member >= static_cast<int>(m_vPoints.size()))
        return;
    const CORVAPt* p = m_vPoints[static_cast<size_t>(member)];
    const float position[3] = {p->x, p->y, p->z};
    m_pView->AddMarkerPoint(position, 3.0f, colour);
}

CORVADetectLine::CORVADetectLine() = default;

CORVADetectLine::~CORVADetectLine() = default;

int CORVADetectLine::GrowRegion(CObjPtCloud& cloud, float searchRadius, float maxDistance, COneRegion& region)
{
    m_vStack.clear();
    m_vRejected.clear();
    // The starting members are the first stack entries; tag 1 keeps the neighbour search from
    // adding them twice.
    for (CORVAPt* p : region.m_vPoints) {
        m_vStack.push_back(p);
        p->tag = 1;
    }
    // On both -1 exits the members keep tag 1. DetectLineRegions sets them back to 0 when it drops
    // the region.
    if (m_vStack.size() < 2)
        return -1;
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    if (!grid)
        return -1;
    const float limit2 = maxDistance * maxDistance;
    while (!m_vStack.empty()) {
        const CORVAPt* top = m_vStack.back();
        m_vStack.pop_back();
        m_vNeighbours.clear();
        grid->GetPointsInRadius(top->x, top->y, top->z, m_vNeighbours, searchRadius);
        for (CORVAPt* q : m_vNeighbours) {
            if (q->tag == 1)
                continue;
            // Tagged before the test, so a point is tested at most once per growth, even though
            // the line shifts with each point that joins.
            q->tag = 1;
            if (region.SquaredDistance(*q) < limit2) {
                region.AddPoint(q);
                region.ComputeDirection();
                m_vStack.push_back(q);
            } else {
                m_vRejected.push_back(q);
            }
        }
    }
    // Rejected points become free again only after the growth has ended, so that later regions can
    // take them.
    for (CORVAPt* q : m_vRejected)
        q->tag = 0;
    // Starting members joined without a distance test, and the line has moved since the others
    // passed theirs, so every member is measured against the final line. With maxDistance 0.3,
    // limit2 is 0.09 and a squared distance of 0.1 leads to removal.
    for (CORVAPt* p : region.m_vPoints)
        if (!(region.SquaredDistance(*p) < limit2))
            p->tag = -1;
    region.RemoveMarked(-1);
    return 0;
}

int CORVADetectLine::DetectLineRegions(CObjPtCloud& cloud, float searchRadius, float initialRadius, int minPoints,
                                       float maxDistance, std::vector<float>& lines,
                                       std::vector<std::unique_ptr<CObjPtCloud>>& regionClouds)
{
    CORVAMonitor* monitor = GetMonitor();
    monitor->LogFormat("Initial radius = %4.3f\n", static_cast<double>(initialRadius));
    monitor->LogFormat("Search radius = %4.3f\n", static_cast<double>(searchRadius));
    monitor->LogFormat("Num min points = %d\n", minPoints);
    monitor->LogFormat("Max allowed distance = %4.3f\n", static_cast<double>(maxDistance));
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * cloud.m_fAvgPointDistance);
    // No region is added without a grid. FindLines goes by the number of region clouds, not by
    // this return value.
    if (!grid)
        return 0;
    // A tag left over from an earlier run would keep its point from serving as a seed.
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    COneRegion region;
    CCalcFitLine fit;
    std::vector<CORVAPt*> found;
    const int n = cloud.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        CORVAPt& seed = cloud.m_vPoints[static_cast<size_t>(i)];
        if (seed.tag != 0)
            continue;
        region.Clear();
        found.clear();
        grid->GetPointsInRadius(seed.x, seed.y, seed.z, found, initialRadius);
        // The skipped seed keeps tag 0, so a region grown from another seed can still take it in.
        if (found.size() < 3)
            continue;
        int added = 0;
        // Points of accepted regions have tag 1 and are left out here as in GrowRegion, so no
        // point ends up in two region clouds.
        for (CORVAPt* p : found)
            if (p->tag != 1) {
                region.AddPoint(p);
                ++added;
            }
        if (added < 3)
            continue;
        region.ComputeDirection();
        GrowRegion(cloud, searchRadius, maxDistance, region);
        const int members = static_cast<int>(region.m_vPoints.size());
        // An accepted region leaves its points at tag 1, out of reach for later seeds. A region
        // that is too small or whose line fit fails gives them back with tag 0.
        if (members >= minPoints) {
            auto regionCloud = std::make_unique<CObjPtCloud>();
            region.CopyToCloud(*regionCloud);
            float first[3], second[3];
            if (fit.FitLineSegment(*regionCloud, first, second) != 0) {
                for (CORVAPt* p : region.m_vPoints)
                    p->tag = 0;
                continue;
            }
            monitor->LogFormat("Start %d: in final region: %d\n", i, regionCloud->GetNumPoints());
            regionClouds.push_back(std::move(regionCloud));
            lines.insert(lines.end(), {first[0], first[1], first[2], second[0], second[1], second[2]});
        } else if (members > 0) {
            for (CORVAPt* p : region.m_vPoints)
                p->tag = 0;
        }
    }
    return 0;
}

int CORVADetectLine::FindLines(CObjPtCloud& cloud, float searchRadius, float initialRadius, int minPoints,
                               float maxDistance, std::vector<float>& lines,
                               std::vector<std::unique_ptr<CObjPtCloud>>& regionClouds)
{
    DetectLineRegions(cloud, searchRadius, initialRadius, minPoints, maxDistance, lines, regionClouds);
    const int n = static_cast<int>(regionClouds.size());
    auto fail = [&] {
        lines.clear();
        regionClouds.clear();
        return -1;
    };
    if (n == 0 || n > MaxLines)
        return fail();
    std::vector<float> u(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float* s = &lines[6 * static_cast<size_t>(i)];
        float d[3] = {s[3] - s[0], s[4] - s[1], s[5] - s[2]};
        const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A segment without length becomes the zero vector; its product with any direction is 0,
        // so it never pairs up below.
        for (float& c : d)
            c = l > 0.0f ? c / l : 0.0f;
        const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
        const int dominant = (ax >= ay && ax >= az) ? 0 : (ay >= ax && ay >= az ? 1 : 2);
        // Makes the largest component positive: (-0.8, 0.6, 0) becomes (0.8, -0.6, 0). Segments
        // fitted in opposite senses then add up in D instead of cancelling.
        const float sign = d[dominant] < 0.0f ? -1.0f : 1.0f;
        for (int a = 0; a < 3; ++a)
            u[3 * static_cast<size_t>(i) + a] = sign * d[a];
    }
    const float cosLimit = static_cast<float>(std::cos(kParallelAngle));
    std::vector<int> best;
    for (int i = 0; i < n; ++i) {
        std::vector<int> group{i};
        const float* ui = &u[3 * static_cast<size_t>(i)];
        for (int j = i + 1; j < n; ++j) {
            const float* uj = &u[3 * static_cast<size_t>(j)];
            // The limit is the cosine of 10 degrees, about 0.985. Each candidate is compared with
            // line i alone, so two members on either side of it may differ by up to 20 degrees.
            if (std::fabs(ui[0] * uj[0] + ui[1] * uj[1] + ui[2] * uj[2]) >= cosLimit)
                group.push_back(j);
        }
        // Of groups of equal size the first one found stays.
        if (group.size() >= 2 && group.size() > best.size())
            best = std::move(group);
    }
    // A single line, or several without a near-parallel pair, counts as failure, and both outputs
    // are emptied.
    if (best.size() < 2)
        return fail();

    float D[3] = {0, 0, 0};
    for (int k : best)
        for (int a = 0; a < 3; ++a)
            D[a] += u[3 * static_cast<size_t>(k) + a];
    const float lD = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    for (float& c : D)
        c /= lD;
    auto midpoint = [&](int k, float* m) {
        const float* s = &lines[6 * static_cast<size_t>(k)];
        for (int a = 0; a < 3; ++a)
            m[a] = 0.5f * (s[a] + s[3 + a]);
    };
    float P[3];
    midpoint(best[0], P);
    std::vector<float> feet;
    float tMin = 0.0f, tMax = 0.0f;
    bool first = true;
    for (int k : best) {
        float m[3];
        midpoint(k, m);
        // Slides each midpoint along D into the plane through P across D, so that t has the same
        // origin for all lines. With D = (0, 0, 1), P at z = 5 and m at z = 2, along is 3 and the
        // foot lies at z = 5.
        const float along = (P[0] - m[0]) * D[0] + (P[1] - m[1]) * D[1] + (P[2] - m[2]) * D[2];
        const float f[3] = {m[0] + along * D[0], m[1] + along * D[1], m[2] + along * D[2]};
        feet.insert(feet.end(), f, f + 3);
        // The range covers the points of all clouds in the group, not of one line, so the kept
        // lines begin and end level with each other.
        for (const CORVAPt& q : regionClouds[static_cast<size_t>(k)]->m_vPoints) {
            const float t = (q.x - f[0]) * D[0] + (q.y - f[1]) * D[1] + (q.z - f[2]) * D[2];
            if (first) {
                tMin = tMax = t;
                first = false;
            }
            tMin = std::min(tMin, t);
            tMax = std::max(tMax, t);
        }
    }
    std::vector<bool> inGroup(static_cast<size_t>(n), false);
    for (int k : best)
        inGroup[static_cast<size_t>(k)] = true;
    // The slots stay in place as null pointers, because best still indexes regionClouds in the
    // loop below.
    for (int i = 0; i < n; ++i)
        if (!inGroup[static_cast<size_t>(i)]) {
            regionClouds[static_cast<size_t>(i)].reset();
            GetMonitor()->LogFormat("Deleted line cloud %d\n", i);
        }
    std::vector<float> keptLines;
    std::vector<std::unique_ptr<CObjPtCloud>> keptClouds;
    // The fitted segments are replaced by lines along D through each foot: tMin = -4 and tMax = 6
    // make every one 10 long.
    for (size_t g = 0; g < best.size(); ++g) {
        const float* f = &feet[3 * g];
        keptLines.insert(keptLines.end(), {f[0] + tMin * D[0], f[1] + tMin * D[1], f[2] + tMin * D[2],
                                           f[0] + tMax * D[0], f[1] + tMax * D[1], f[2] + tMax * D[2]});
        keptClouds.push_back(std::move(regionClouds[static_cast<size_t>(best[g])]));
    }
    lines = std::move(keptLines);
    regionClouds = std::move(keptClouds);
    return 0;
}

void CORVADetectLine::DetectLines(const std::vector<CORVAObject*>& selection)
{
    CFitDetectLineDlg dlg;
    // Deviation and both radii are multiples of the cloud's average point distance: at an average
    // of 2, 0.3 stands for 0.6 and 3 for 6.
    dlg.m_fMaxDeviation = 0.3f;
    dlg.m_nMinPoints = 10;
    dlg.m_fGrowRadius = 3.0f;
    dlg.m_fInitialRadius = 3.0f;
    dlg.m_nKeepOldData = 1;
    if (!dlg.DoModal())
        return;
    CORVADoc* doc = m_pDoc ? m_pDoc : GetAfxObject()->m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // Opened after the dialog, so Cancel starts no step, and before the loop, so one step spans
    // the whole selection.
    if (doc)
        doc->BeginUndoStep("Detect Lines");
    orvena::platform::WaitCursor wait;
    if (app)
        app->SetStatusText("Detecting lines...", 0);
    for (size_t k = 0; k < selection.size(); ++k) {
        CObjPtCloud* cloud = dynamic_cast<CObjPtCloud*>(selection[k]);
        std::vector<float> lines;
        std::vector<std::unique_ptr<CObjPtCloud>> regionClouds;
        // Stays -1 for an object that is not a cloud, an empty cloud or an average distance not
        // above 0; these get the same message as a failed detection, and the loop goes on.
        int result = -1;
        if (cloud && cloud->GetNumPoints() > 0) {
            const float a = cloud->GetAveragePointDistance();
            if (a > 0.0f)
                result = FindLines(*cloud, a * dlg.m_fGrowRadius, a * dlg.m_fInitialRadius, dlg.m_nMinPoints,
                                   a * dlg.m_fMaxDeviation, lines, regionClouds);
        }
        if (result != 0) {
            orvena::platform::Ui().Message(StrPrintf("Cloud %d: detection failed", static_cast<int>(k)),
                                           orvena::platform::MsgButtons::Ok);
            continue;
        }
        if (!doc)
            continue;
        for (size_t j = 0; j < regionClouds.size(); ++j) {
            // Without release, the unique_ptr would delete the cloud at the end of this pass while
            // the document still refers to it.
            CObjPtCloud* regionCloud = regionClouds[j].release();
            doc->AddObject(cloud, regionCloud, 1);
            if (app)
                app->SetStatusText(StrPrintf("Region cloud %d", static_cast<int>(j + 1)), 0);
            regionCloud->SetMosaicIndex(regionCloud->GetId());
            auto* line = new CObjLine(0);
            const float* s = &lines[6 * j];
            line->SetStartPoint(s[0], s[1], s[2]);
            line->SetEndPoint(s[3], s[4], s[5]);
            line->ComputeBoundingBox();
            doc->AddObject(cloud, line, 1);
            if (app)
                app->SetStatusText(StrPrintf("Detected line %d", static_cast<int>(j + 1)), 0);
            line->SetMosaicIndex(line->GetId());
            line->SetDisplayMode(5);
        }
        // Runs after the results are added, since AddObject is given the source cloud. Comparing
        // the pointer ensures that the id belongs to this very object in the document. The removed
        // cloud is handed to the undo sink or the undo list, not deleted here.
        if (!dlg.m_nKeepOldData && doc->m_Objects.FindById(cloud->GetId()) == cloud) {
            if (CORVAObject* removed = doc->m_Objects.RemoveById(cloud->GetId())) {
                if (CORVAUndoSink* sink = doc->GetUndoSink())
                    sink->PushRemovedObject(removed);
                else
                    doc->m_Undo.AddRemovedObject(removed);
            }
        }
    }
    if (app)
        app->SetStatusText("Ready", 0);
}
