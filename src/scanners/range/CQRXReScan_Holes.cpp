// Hole analysis of the re-scan planner: the border loops of the fast mesh,
// filtered stage by stage (each stage's survivors drawn in a colour of its
// own), with planes, directions and the nearest-first order; and the list of
// holes planned already.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXReScan.h"
#include "scanners/range/CQRXTools.h"

namespace {

// Palette colours of the filter stages.
constexpr int ColourSplit = 0;
constexpr int ColourHigh = 5;
constexpr int ColourLarge = 6;
constexpr int ColourTop = 1;
constexpr int ColourNormal = 2;
constexpr int ColourUnique = 3;
constexpr int ColourRough = 15;
// Temporary clouds drawn as closed polylines.
constexpr int ClosedPolylineStyle = 2;
constexpr int HolePointSize = 2;
// Holes tilted further down than this are not moved up to the lowest tilt.
constexpr int LowestLiftedTilt = -60;
// Coarse search of the rough analysis: points per loop and steps in degrees.
constexpr int RoughPoints = 20;
constexpr int RoughStep = 20;
// Matching of processed holes.
constexpr float MatchAngleDeg = 20.0f;
constexpr float PiForAngles = 3.1415927f;
constexpr float MatchCentreSquared = 4.0f;
constexpr float MatchLengthShare = 0.2f;
constexpr int DoneCount = 2;
// Share of the fast mesh's height that counts as its top.
constexpr float TopShare = 0.25f;

float LoopLength(const CObjPtCloud& cloud) { return CORVAPtCloudFunc().GetPolylineLength(cloud, true); }

// Highest and lowest z of a cloud's points; an empty cloud has neither.
float HighestZ(const CObjPtCloud& cloud)
{
    float z = -std::numeric_limits<float>::infinity();
    for (const CORVAPt& p : cloud.m_vPoints)
        z = std::max(z, p.z);
    return z;
}

float LowestZ(const CObjPtCloud& cloud)
{
    float z = std::numeric_limits<float>::infinity();
    for (const CORVAPt& p : cloud.m_vPoints)
        z = std::min(z, p.z);
    return z;
}

// Index of the longest hole, the first of equals; -1 for none.
int LongestHole(const std::vector<CQRXReScan::HoleElement>& holes)
{
    int longest = -1;
    for (size_t i = 0; i < holes.size(); ++i)
        if (longest < 0 || holes[i].length > holes[static_cast<size_t>(longest)].length)
            longest = static_cast<int>(i);
    return longest;
}

}   // namespace

template <class Drop>
void CQRXReScan::RemoveHoles(std::vector<HoleElement>& holes, Drop drop)
{
    size_t kept = 0;
    for (size_t i = 0; i < holes.size(); ++i) {
        if (drop(holes[i])) {
            delete holes[i].border;
            holes[i].border = nullptr;
        } else {
            holes[kept++] = holes[i];
        }
    }
    holes.resize(kept);
}

void CQRXReScan::DeleteHoleBorders(std::vector<HoleElement>& holes)
{
    for (HoleElement& hole : holes) {
        delete hole.border;
        hole.border = nullptr;
    }
}

void CQRXReScan::FindHoles(std::vector<HoleElement>& holes)
{
    // The list owns what it still holds.
    DeleteHoleBorders(holes);
    holes.clear();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc meshFunc;
    if (m_FastMesh.GetNumTriangles() == 0 || meshFunc.GetMeshBoundaries(m_FastMesh, loops, 0) <= 0 || loops.empty()) {
        for (CObjPtCloud* loop : loops)
            delete loop;
        return;
    }
    holes.reserve(loops.size() + 10);
    for (CObjPtCloud* loop : loops) {
        loop->ComputeBoundingBox();
        HoleElement hole;
        hole.border = loop;
        hole.length = LoopLength(*loop);
        holes.push_back(hole);
    }
    auto logCount = [this, &holes](const char* format) {
        if (m_pMonitor)
            m_pMonitor->LogFormat(format, static_cast<int>(holes.size()));
    };
    logCount("Number of holes: %d\n");

    // The bottom border: the longest loop, less the runs of it above the
    // bottom height, which may be holes of their own.
    std::swap(holes[static_cast<size_t>(LongestHole(holes))], holes.back());
    SplitBottomBorder(holes, m_fHoleMinHeight);
    const auto bottom = holes.begin() + LongestHole(holes);
    delete bottom->border;
    holes.erase(bottom);
    logCount("Number of holes after split bottom border: %d\n");

    if (m_pView)
        m_pView->ClearTemporaryObjects();
    ShowHoles(holes, ColourSplit);

    // An empty border (all of a bottom loop above the height) is no hole.
    RemoveHoles(holes, [this](const HoleElement& hole) { return !(HighestZ(*hole.border) >= m_fHoleMinHeight); });
    logCount("Number of holes high enough: %d\n");
    ShowHoles(holes, ColourHigh);

    RemoveHoles(holes, [this](const HoleElement& hole) { return hole.length < m_fHoleMinSize; });
    logCount("Number of holes large enough: %d\n");
    ShowHoles(holes, ColourLarge);

    // A loop without a plane has no direction to be scanned from.
    CQRXTools tools;
    RemoveHoles(holes, [&meshFunc, &tools, this](HoleElement& hole) {
        if (meshFunc.FitPlaneToLoop(m_FastMesh, *hole.border, hole.centre, hole.normal) != 0)
            return true;
        if (tools.DirectionToAngles(hole.normal, hole.tilt, hole.rotation) != 0) {
            // A level hole: straight up or down, no rotation to speak of.
            hole.tilt = hole.normal[2] >= 0.0f ? 90 : -90;
            hole.rotation = 0;
        }
        return false;
    });

    if (m_nTopHoleScans >= 3) {
        RemoveHoles(holes, [this](const HoleElement& hole) { return IsTopHole(hole); });
        logCount("Number of holes after top-hole-filter: %d\n");
    }
    ShowHoles(holes, ColourTop);

    const int lowest = m_nTiltMin - m_nHitAngle;
    RemoveHoles(holes, [lowest](HoleElement& hole) {
        if (hole.tilt < lowest && hole.tilt > LowestLiftedTilt)
            hole.tilt = lowest;
        return hole.tilt < lowest;
    });
    logCount("Number of holes after normal-tilt-filter: %d\n");
    ShowHoles(holes, ColourNormal);

    RemoveHoles(holes, [this](const HoleElement& hole) { return IsHoleDone(hole) != 0; });
    logCount("Number of unique holes: %d\n");
    ShowHoles(holes, ColourUnique);
}

void CQRXReScan::SplitBottomBorder(std::vector<HoleElement>& holes, float height)
{
    if (holes.empty() || !holes.back().border)
        return;
    const std::vector<CORVAPt>& points = holes.back().border->m_vPoints;
    auto below = std::make_unique<CObjPtCloud>();
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    bool inRun = false;
    for (const CORVAPt& p : points) {
        if (p.z < height) {
            below->AddPoint(p);
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.push_back(std::make_unique<CObjPtCloud>());
        runs.back()->AddPoint(p);
        inRun = true;
    }
    // On the closed loop a run through the last point goes on at the first.
    if (runs.size() >= 2 && points.front().z >= height && points.back().z >= height) {
        runs.back()->AppendCloud(*runs.front());
        runs.erase(runs.begin());
    }
    below->ComputeBoundingBox();
    delete holes.back().border;
    holes.back().border = below.release();
    holes.back().length = LoopLength(*holes.back().border);
    for (std::unique_ptr<CObjPtCloud>& run : runs) {
        run->ComputeBoundingBox();
        HoleElement hole;
        hole.length = LoopLength(*run);
        hole.border = run.release();
        holes.push_back(hole);
    }
}

void CQRXReScan::RoughAnalysis(std::vector<HoleElement>& holes)
{
    CORVAPtCloudFunc cloudFunc;
    for (HoleElement& hole : holes) {
        CObjPtCloud coarse;
        cloudFunc.ResampleClosedPolylineByCount(*hole.border, coarse, RoughPoints);
        int t = -1, r = -1;
        if (SearchAngles(coarse, hole.tilt, hole.rotation, RoughStep, RoughStep, t, r) == Ok) {
            hole.tilt = t;
            hole.rotation = r;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Number of holes after rough analysis: %d\n", static_cast<int>(holes.size()));
    ShowHoles(holes, ColourRough);
    if (holes.empty())
        return;

    // Nearest first, each hole the reference for the next.
    if (m_pScans && !m_pScans->empty() && m_pScans->back()) {
        HoleElement reference;
        ReadScanPosition(m_pScans->back()->m_nScanGridSize, reference.tilt, reference.rotation);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Last position: %d\xB0/%d\xB0\n", reference.tilt, reference.rotation);
        for (size_t k = 0; k < holes.size(); ++k) {
            size_t nearest = k;
            for (size_t i = k + 1; i < holes.size(); ++i)
                if (AngularDistance(reference, holes[i]) < AngularDistance(reference, holes[nearest]))
                    nearest = i;
            std::swap(holes[k], holes[nearest]);
            reference.tilt = holes[k].tilt;
            reference.rotation = holes[k].rotation;
        }
    }

    // The searches of the planner centre on the normals' directions.
    CQRXTools tools;
    const int lowest = m_nTiltMin - m_nHitAngle;
    for (HoleElement& hole : holes) {
        if (tools.DirectionToAngles(hole.normal, hole.tilt, hole.rotation) != 0) {
            hole.tilt = hole.normal[2] >= 0.0f ? 90 : -90;
            hole.rotation = 0;
        }
        if (hole.tilt < lowest && hole.tilt > LowestLiftedTilt)
            hole.tilt = lowest;
    }
}

void CQRXReScan::RecordProcessedHole(const HoleElement& hole)
{
    const int match = FindProcessedHole(hole);
    if (match >= 0) {
        ++m_vProcessedHoles[static_cast<size_t>(match)].count;
        return;
    }
    HoleElement entry;
    entry.length = hole.length;
    std::copy(hole.centre, hole.centre + 3, entry.centre);
    std::copy(hole.normal, hole.normal + 3, entry.normal);
    entry.tilt = -1;
    entry.border = nullptr;
    entry.count = 0;
    m_vProcessedHoles.push_back(entry);
}

int CQRXReScan::FindProcessedHole(const HoleElement& hole) const
{
    const float minCosine = std::cos(MatchAngleDeg * PiForAngles / 180.0f);
    for (size_t i = 0; i < m_vProcessedHoles.size(); ++i) {
        const HoleElement& e = m_vProcessedHoles[i];
        const float cosine = hole.normal[0] * e.normal[0] + hole.normal[1] * e.normal[1] + hole.normal[2] * e.normal[2];
        const float dx = hole.centre[0] - e.centre[0], dy = hole.centre[1] - e.centre[1],
                    dz = hole.centre[2] - e.centre[2];
        if (cosine >= minCosine && dx * dx + dy * dy + dz * dz <= MatchCentreSquared &&
            std::fabs(hole.length - e.length) <= MatchLengthShare * e.length)
            return static_cast<int>(i);
    }
    return -1;
}

bool CQRXReScan::IsTopHole(const HoleElement& hole) const
{
    if (!hole.border || hole.border->m_vPoints.empty() || m_FastMesh.m_vPoints.empty())
        return false;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    m_FastMesh.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    return zmax - TopShare * (zmax - zmin) <= LowestZ(*hole.border);
}

int CQRXReScan::IsHoleDone(const HoleElement& hole) const
{
    const int match = FindProcessedHole(hole);
    return match >= 0 && m_vProcessedHoles[static_cast<size_t>(match)].count >= DoneCount ? -1 : 0;
}

void CQRXReScan::SetCurrentHole(const HoleElement& hole, const CObjPtCloud& cloud)
{
    *m_pCurrentHoleCloud = cloud;
    m_pCurrentHoleCloud->ComputeBoundingBox();
    m_CurrentHole = hole;
    m_CurrentHole.border = m_pCurrentHoleCloud.get();
}

void CQRXReScan::ShowHoles(const std::vector<HoleElement>& holes, int colour)
{
    if (!m_pView)
        return;
    for (const HoleElement& hole : holes)
        if (hole.border && !hole.border->m_vPoints.empty())
            m_pView->AddTemporaryCloud(*hole.border, HolePointSize, colour, ClosedPolylineStyle);
}

int CQRXReScan::AngularDistance(const HoleElement& a, const HoleElement& b) const
{
    const long long dt = static_cast<long long>(a.tilt) - b.tilt;
    long long dr = std::llabs(static_cast<long long>(a.rotation) - b.rotation);
    if (dr > 180)
        dr = 360 - dr;
    const long long d = dt * dt + dr * dr;
    return static_cast<int>(std::min<long long>(d, std::numeric_limits<int>::max()));
}
