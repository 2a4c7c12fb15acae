// The re-scan planner: used positions, the fast mesh of the scans, the
// search of a position around a hole's direction and the visibility count
// of the hole's sample points by ray casts against the fast mesh.

#include "scanners/range/CQRXReScan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVASettings.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/CQRXTools.h"

namespace {

constexpr float PiForAngles = 3.1415927f;
// Merge radius and SmoothLimit are passed on as they stand; the factors around them are multiplied
// by the average point distance of the cloud at that stage.
constexpr float MergeRadius = 0.5f;
constexpr float SampleFactor = 0.8f;
constexpr float SmoothFactor = 3.5f;
constexpr int SmoothIterations = 5;
constexpr float SmoothLimit = 0.35f;
constexpr float ProjectionFactor = 2.8f;
constexpr float CubeFactor = 1.2f;
constexpr float EnlargeFactor = 1.2f;
// Spacing (mm) of the sample points along a hole's border.
constexpr float SampleSpacing = 0.5f;
// Share of the sample points (per cent) the best candidate must see.
constexpr int RequiredPercent = 20;
// Rays below which one more thread of a visibility count does not pay.
constexpr size_t RayGrain = 512;

CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

void ShowStatus(const CORVABase& owner, const char* text)
{
    if (CORVAApp* app = AppOf(owner))
        app->SetStatusText(text, 0);
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The class of one sample point: rays from just off the point along the
// viewing and the second direction. Shots are added to `shots`.
int ClassifyPoint(const CORVAMeshGrid* grid, const CORVAPt& p, const float* v, const float* w, int& shots)
{
    // Both rays start from this one point, moved off the sample along the viewing direction, so
    // that the surface the sample lies on does not block them at once.
    const float s[3] = {p.x + CQRXReScan::RayStartOffset * v[0], p.y + CQRXReScan::RayStartOffset * v[1],
                        p.z + CQRXReScan::RayStartOffset * v[2]};
    ++shots;
    // Without a grid nothing can block a ray and the point counts as visible. The second ray is
    // cast only if the first one got through, so a point costs one or two shots.
    if (grid && grid->IntersectRayAny(s, v))
        return CQRXReScan::BlockedAlongView;
    ++shots;
    if (grid && grid->IntersectRayAny(s, w))
        return CQRXReScan::BlockedAlongSecond;
    return CQRXReScan::Visible;
}

}   // namespace

CQRXReScan::CQRXReScan() : m_pCurrentHoleCloud(std::make_unique<CObjPtCloud>())
{
    // Limits, steps and hole sizes are copied from the settings once; without an application the
    // members keep their initial values.
    if (const CORVAApp* app = AppOf(*this)) {
        const CORVASettings::QRXSettings& s = app->m_Settings.m_QRX;
        m_nTiltMin = s.m_nTiltMin;
        m_nTiltMax = s.m_nTiltMax;
        m_nTiltDelta = s.m_nTiltDelta;
        m_nRotDelta = s.m_nRotDelta;
        m_fHoleMinSize = s.m_fHoleMinSize;
        m_fHoleMinHeight = s.m_fHoleMinHeight;
        m_nHitAngle = s.m_nHitAngle;
    }
    // A rotation about the z axis, stored row by row. With a turn of 90 degrees it would take (1,
    // 0, 0) to (0, 1, 0).
    const float theta = SecondDirectionTurnDeg * PiForAngles / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float turn[9] = {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(turn, turn + 9, m_fTurnMatrix);
    // The hole only borrows this cloud; the unique_ptr stays its owner.
    m_CurrentHole.border = m_pCurrentHoleCloud.get();
}

CQRXReScan::~CQRXReScan() = default;

// ---- helpers ---------------------------------------------------------------------------

int CQRXReScan::PutOnGrid(int value, int step)
{
    // A step of 0 or less counts as 1 and leaves the value alone. With step 5, 12 goes to 10 and
    // 13 to 15; with step 4, 6 goes to 8 and -6 to -8.
    const int s = std::max(step, 1);
    // std::round rounds half away from zero.
    const double onGrid = static_cast<double>(s) * std::round(static_cast<double>(value) / s);
    // Rounding up near the end of the int range can leave it: INT_MAX with step 10 gives
    // 2147483650. Converting that to int would be undefined, so it is clamped first.
    return static_cast<int>(std::clamp(onGrid, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Tilt sits in the low 16 bits, rotation in the high 16: 5898270 is 90 * 65536 + 30, so tilt 30
// and rotation 90. The code is made unsigned first so that the shift brings in zeros and the
// rotation cannot come out negative.
void CQRXReScan::ReadScanPosition(int32_t scanCode, int& tilt, int& rotation)
{
    const uint32_t code = static_cast<uint32_t>(scanCode);
    // The pose is written with the tilt as a 16-bit two's-complement value.
    tilt = static_cast<int16_t>(static_cast<uint16_t>(code & 0xFFFFu));
    rotation = static_cast<int>(code >> 16);
}

// The shorter way round the circle, 0 to 180: 350 and 10 differ by 340, which becomes 20. The
// subtraction is done in long long because it could overflow an int.
int CQRXReScan::RotationDifference(int a, int b)
{
    const long long d = std::llabs(static_cast<long long>(a) - b) % 360;
    return static_cast<int>(d > 180 ? 360 - d : d);
}

void CQRXReScan::TurnToSecondDirection(const float* in, float* out) const
{
    // The input is read completely before anything is written, so in and out may be the same
    // array.
    const float x = in[0], y = in[1], z = in[2];
    for (int r = 0; r < 3; ++r)
        out[r] = m_fTurnMatrix[3 * r] * x + m_fTurnMatrix[3 * r + 1] * y + m_fTurnMatrix[3 * r + 2] * z;
}

// Positions are compared exactly, so rotations 0 and 360 would count as two. Callers fold 360 to 0
// before they add a rounded scan position.
void CQRXReScan::AddUsedPosition(int tilt, int rotation)
{
    if (IsPositionUsed(tilt, rotation) != 0)
        return;
    CScan used;
    used.tilt = tilt;
    used.rotation = rotation;
    m_vUsedPositions.push_back(used);
}

// Returns -1 for a used position and 0 for a free one, so callers compare with 0.
int CQRXReScan::IsPositionUsed(int tilt, int rotation) const
{
    for (const CScan& used : m_vUsedPositions)
        if (used.tilt == tilt && used.rotation == rotation)
            return -1;
    return 0;
}

void CQRXReScan::LogBlocked()
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log("** Blocked:\n");
    int number = 1;
    for (const CScan& used : m_vUsedPositions)
        m_pMonitor->LogFormat("%d: Tilt %d, Rot %d\n", number++, used.tilt, used.rotation);
}

// ---- the planner ------------------------------------------------------------------------

int CQRXReScan::Start(std::vector<CObjPtCloud*>& scans, int& tilt, int& rotation)
{
    m_FastMesh.Clear();
    m_vUsedPositions.clear();
    m_vProcessedHoles.clear();
    // Only the address is kept. The caller's vector must outlive the planning, and AddScan appends
    // to it.
    m_pScans = &scans;
    m_nTopHoleScans = 0;
    for (const CObjPtCloud* scan : scans) {
        if (!scan)
            continue;
        int t = 0, r = 0;
        ReadScanPosition(scan->m_nScanGridSize, t, r);
        t = PutOnGrid(t, m_nTiltDelta);
        r = PutOnGrid(r, m_nRotDelta);
        // Scans outside the tilt limits block no position, but they stay in the list and go into
        // the fast mesh.
        if (t < m_nTiltMin || t > m_nTiltMax || r < 0)
            continue;
        // Rounding can reach a full turn: with step 5, rotation 358 becomes 360, which is the
        // position 0.
        if (r == 360)
            r = 0;
        if (r <= 360)
            AddUsedPosition(t, r);
    }
    {
        ScopedStopwatch watch(m_pMonitor, "BuildFastMesh");
        if (BuildFastMesh() != Ok)
            return MeshFailed;
    }
    if (m_pMonitor)
        m_pMonitor->Log("\n***** Calculate Angles\n");
    int rc = NoPosition;
    {
        ScopedStopwatch watch(m_pMonitor, "CalcAngles");
        rc = CalcAngles(tilt, rotation);
    }
    if (m_pMonitor) {
        m_pMonitor->Log("\n");
        m_pMonitor->Log("Red: Failed height filter\n");
        m_pMonitor->Log("Light Blue: Failed size filter\n");
        m_pMonitor->Log("Orange: Failed tophole filter\n");
        m_pMonitor->Log("Blue: Failed normal filter\n");
        m_pMonitor->Log("Green: Hole already processed\n");
        m_pMonitor->Log("Yellow: Failed rough analysis\n");
        m_pMonitor->Log("White: OK\n\n");
    }
    return rc;
}

// Runs the scans through merging, artefact filtering, sampling, smoothing and meshing. Two clouds
// take turns as input and output: merged later holds the sampled points and filtered the smoothed
// ones. Any failed stage returns MeshFailed and leaves the fast mesh empty.
int CQRXReScan::BuildFastMesh()
{
    m_FastMesh.Clear();
    if (!m_pScans)
        return MeshFailed;
    std::vector<CObjPtCloud*> scans;
    scans.reserve(m_pScans->size());
    for (CObjPtCloud* scan : *m_pScans)
        if (scan)
            scans.push_back(scan);

    CQRXTools tools;
    CObjPtCloud merged, filtered;
    if (m_pMonitor)
        m_pMonitor->Log("\n*** Merging:\n");
    if (tools.MergeClouds(scans, merged, MergeRadius) != 0)
        return MeshFailed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Merge radius: %f\n", MergeRadius);
        m_pMonitor->LogFormat("Merged cloud contains %d points\n\n", merged.GetNumPoints());
        m_pMonitor->Log("*** Filtering:\n");
    }
    CQRXFilterArtefacts filter;
    if (filter.FilterCloudFast(merged, filtered) != 0)
        return MeshFailed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Filtered cloud contains %d points\n\n", filtered.GetNumPoints());
    merged.Clear();

    if (m_pMonitor)
        m_pMonitor->Log("*** Sampling:\n");
    const float filteredAvg = filtered.GetAveragePointDistanceKeepingGrids();
    // Refuses zero and NaN, since the next radius is a multiple of this distance. The distance is
    // measured anew after each stage because sampling and smoothing change the spacing.
    if (!(filteredAvg > 0.0f))
        return MeshFailed;
    if (tools.SampleByRadius(filtered, merged, SampleFactor * filteredAvg) != 0)
        return MeshFailed;
    if (m_pMonitor) {
        // The 0.8 is part of the text and not taken from SampleFactor, so the two have to be
        // changed together.
        m_pMonitor->LogFormat("Sample radius: 0.8 * %f = %f\n", filteredAvg, SampleFactor * filteredAvg);
        m_pMonitor->LogFormat("Sampled cloud contains %d points\n\n", merged.GetNumPoints());
    }
    filtered.Clear();

    if (m_pMonitor)
        m_pMonitor->Log("*** Smoothing:\n");
    const float sampledAvg = merged.GetAveragePointDistanceKeepingGrids();
    if (!(sampledAvg > 0.0f))
        return MeshFailed;
    if (tools.SmoothCloudLimited(merged, filtered, SmoothFactor * sampledAvg, SmoothIterations, SmoothLimit) != 0)
        return MeshFailed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Smoothing radius: %f * %f = %f\n", SmoothFactor, sampledAvg, SmoothFactor * sampledAvg);
        m_pMonitor->LogFormat("Smoothing limited to %f in maximum %d iterations\n\n", SmoothLimit, SmoothIterations);
        m_pMonitor->Log("*** Meshing ***\n");
    }
    const float smoothedAvg = filtered.GetAveragePointDistanceKeepingGrids();
    if (!(smoothedAvg > 0.0f))
        return MeshFailed;
    CQRXMeshing meshing;
    if (meshing.Mesh(filtered, m_FastMesh, ProjectionFactor * smoothedAvg, CubeFactor * smoothedAvg,
                     EnlargeFactor * smoothedAvg, nullptr, true) != 0) {
        // A half-built mesh must not stay behind, as the visibility rays would be tested against
        // it.
        m_FastMesh.Clear();
        return MeshFailed;
    }
    m_FastMesh.ComputeBoundingBox();
    // FastMeshGrid derives its grid size from the average edge length.
    m_FastMesh.ComputeAverageEdgeLength();
    return Ok;
}

// Tries the holes left by the rough analysis in their order and stops at the first one that yields
// an unused position. That hole becomes the current one for AddScan and SkipPosition. Without a
// result both angles are -1 and the used positions are logged.
int CQRXReScan::CalcAngles(int& tilt, int& rotation)
{
    ShowStatus(*this, "Calculating direction...");
    ScopedStopwatch watch(m_pMonitor, "");
    m_nShots = 0;
    // Each new choice of a hole gets the full number of retries in SkipPosition.
    m_nRetries = 0;
    tilt = rotation = -1;

    std::vector<HoleElement> holes;
    FindHoles(holes);
    RoughAnalysis(holes);
    if (holes.empty()) {
        watch.Cancel();
        ShowStatus(*this, "Ready");
    } else {
        CORVAPtCloudFunc cloudFunc;
        for (const HoleElement& hole : holes) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("rough: %d\xB0/%d\xB0\n", hole.tilt, hole.rotation);
            CObjPtCloud samples;
            cloudFunc.ResampleClosedPolylineBySpacing(*hole.border, samples, SampleSpacing, -1);
            int t = -1, r = -1;
            if (SearchAngles(samples, hole.tilt, hole.rotation, m_nTiltDelta, m_nRotDelta, t, r) != Ok)
                continue;
            // SearchAngles tests candidates before it wraps their rotation. A candidate at -5
            // passes although 355 is used and comes back as 355, so the result needs this second
            // test.
            if (IsPositionUsed(t, r) != 0)
                continue;
            tilt = t;
            rotation = r;
            // Border, samples and vectors are copied before DeleteHoleBorders runs, since the
            // hole's border is gone afterwards.
            m_HoleBorder = *hole.border;
            m_HoleSamples = samples;
            std::copy(hole.centre, hole.centre + 3, m_fHoleCentre);
            std::copy(hole.normal, hole.normal + 3, m_fHoleNormal);
            SetCurrentHole(hole, samples);
            break;
        }
        DeleteHoleBorders(holes);
        // The number of shots is known only after the search, so the watch starts with an empty
        // label and gets its text here.
        watch.SetLabel(std::to_string(m_nShots) + " shots");
        watch.Stop();
        ShowStatus(*this, "Ready");
    }
    if (tilt != -1)
        return Ok;
    m_HoleBorder.Clear();
    m_HoleSamples.Clear();
    LogBlocked();
    return NoPosition;
}

int CQRXReScan::SearchAngles(CObjPtCloud& points, int centreTilt, int centreRotation, int tiltStep, int rotationStep,
                             int& tilt, int& rotation)
{
    const int H = m_nHitAngle;
    // The smallest cosine a candidate may have against the centre direction; a hit angle of 45
    // degrees gives about 0.707.
    const float e = std::cos(static_cast<float>(H) * PiForAngles / 180.0f);
    CQRXTools tools;
    float h[3];
    if (tools.AnglesToDirection(centreTilt, centreRotation, h) != 0)
        return -1;
    // Steps below 1 would never leave the range.
    const long long c = std::max(tiltStep, 1), d = std::max(rotationStep, 1);
    // The starts are rounded to the member steps while the loops advance by the parameters; the
    // callers pass the same steps, which keeps candidates on the grid. With centre tilt 30, hit
    // angle 45, limits 10 to 65 and step 5, tilts run from 10 to 65. Rotations may be negative or
    // above 359 here.
    const long long tiltFrom = PutOnGrid(std::max(m_nTiltMin, centreTilt - H), m_nTiltDelta);
    const long long tiltTo = std::min(centreTilt + H, m_nTiltMax);
    const long long rotFrom = PutOnGrid(centreRotation - H, m_nRotDelta);
    const long long rotTo = static_cast<long long>(centreRotation) + H + (H < 0 ? 360 : 0);

    std::vector<CScan> candidates;
    std::vector<float> directions;
    for (long long t = tiltFrom; t <= tiltTo; t += c) {
        for (long long r = rotFrom; r <= rotTo; r += d) {
            const int ti = static_cast<int>(t), ri = static_cast<int>(r);
            if (IsPositionUsed(ti, ri) != 0)
                continue;
            float v[3];
            if (tools.AnglesToDirection(ti, ri, v) != 0)
                continue;
            const float cosine = Dot(v, h);
            // The loops cover a box of angles; this cuts it down to the cone around the centre
            // direction.
            if (cosine < e)
                continue;
            // Candidate k has its direction at positions 3k to 3k + 2, so both lists must grow
            // together.
            directions.insert(directions.end(), v, v + 3);
            CScan candidate;
            candidate.tilt = ti;
            candidate.rotation = ri;
            candidate.cosine = cosine;
            candidates.push_back(candidate);
        }
    }

    // The counts of all candidates at once; each candidate's count is its own,
    // the shots a sum, so the thread count changes nothing.
    const CORVAMeshGrid* grid = FastMeshGrid();
    const int n = static_cast<int>(candidates.size());
    // An upper bound of two rays per point, used only to pick the thread count: 40 candidates with
    // 200 points give 16000.
    const size_t rays = candidates.size() * static_cast<size_t>(points.GetNumPoints()) * 2;
    const int threads = orvena::objects::MeshLoopThreads(rays, RayGrain);
    int shots = 0;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) reduction(+ : shots)
    for (int k = 0; k < n; ++k) {
        // An iteration writes to its own candidate only; points and grid are just read. The
        // classes of the points are not stored here because the candidates would overwrite each
        // other's.
        CScan& candidate = candidates[static_cast<size_t>(k)];
        const float* v = &directions[3 * static_cast<size_t>(k)];
        float w[3];
        TurnToSecondDirection(v, w);
        int visible = 0;
        for (const CORVAPt& p : points.m_vPoints)
            if (ClassifyPoint(grid, p, v, w, shots) == Visible)
                ++visible;
        candidate.visible = visible;
    }
    m_nShots += shots;

    int chosenTilt = -1, chosenRotation = -1;
    if (SelectPosition(candidates, points, chosenTilt, chosenRotation) != Ok)
        return -1;
    // Counts the chosen position once more for its side effects: the class of each sample goes
    // into its tag, and the members with the two directions are set to this position.
    const int visible = CountVisiblePoints(points, chosenTilt, chosenRotation);
    // Brings the rotation back to 0 to 359 by one turn: -25 becomes 335 and 360 becomes 0.
    if (chosenRotation < 0)
        chosenRotation += 360;
    else if (chosenRotation > 359)
        chosenRotation -= 360;
    tilt = chosenTilt;
    rotation = chosenRotation;
    if (m_pMonitor)
        m_pMonitor->LogFormat("angles evaluated: %d, result: %d\xB0/%d\xB0, visible: %d/%d\n", n, tilt, rotation,
                              visible, points.GetNumPoints());
    return Ok;
}

int CQRXReScan::SelectPosition(const std::vector<CScan>& candidates, const CObjPtCloud& points, int& tilt,
                               int& rotation)
{
    // Wide enough that the multiplication by the percentage cannot overflow.
    const long long n = points.GetNumPoints();
    // At least one point must be seen, so an empty sample cloud yields no position. For 200 points
    // 40 are required.
    const int required = std::max(1, static_cast<int>(std::lround(static_cast<double>(n * RequiredPercent) / 100.0)));
    int best = -1;
    for (const CScan& candidate : candidates)
        best = std::max(best, candidate.visible);
    if (best < required)
        return -1;
    // Candidates slightly worse than the best stay in play, and the one nearest the hole's
    // direction wins, the first on a tie. With 200 points and a best count of 90, all that see at
    // least 70 compete. The best one passes this threshold itself, so chosen is not null below.
    const int threshold = best - required / 2;
    const CScan* chosen = nullptr;
    for (const CScan& candidate : candidates)
        if (candidate.visible >= threshold && (!chosen || candidate.cosine > chosen->cosine))
            chosen = &candidate;
    tilt = chosen->tilt;
    rotation = chosen->rotation;
    return Ok;
}

int CQRXReScan::CountVisiblePoints(CObjPtCloud& points, int tilt, int rotation)
{
    return CountClasses(points, tilt, rotation, false, 0.0f);
}

int CQRXReScan::CountVisiblePointsFacing(CObjPtCloud& points, int tilt, int rotation, float angle)
{
    // The angle is in radians here, unlike tilt and rotation, which are in degrees.
    return CountClasses(points, tilt, rotation, true, std::cos(angle));
}

// Sorts each point into a class, writes it to the point's tag and returns how many are visible. It
// also overwrites the stored viewing and second direction, so these belong to the position counted
// last.
int CQRXReScan::CountClasses(CObjPtCloud& points, int tilt, int rotation, bool facing, float facingCosine)
{
    CQRXTools tools;
    tools.AnglesToDirection(tilt, rotation, m_fViewDirection);
    TurnToSecondDirection(m_fViewDirection, m_fSecondDirection);
    const float* v = m_fViewDirection;
    const float* w = m_fSecondDirection;
    // Fetched before the parallel loop, so the threads share one finished grid and do not request
    // it themselves.
    const CORVAMeshGrid* grid = FastMeshGrid();
    const int n = points.GetNumPoints();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n) * 2, RayGrain);
    int shots = 0, visible = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : shots, visible)
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = points.m_vPoints[static_cast<size_t>(i)];
        const float normal[3] = {p.nx, p.ny, p.nz};
        // A point whose normal turns too far from the viewing direction gets its class without a
        // ray and is not counted as visible.
        if (facing && Dot(normal, v) < facingCosine) {
            p.tag = FacesAway;
            continue;
        }
        p.tag = ClassifyPoint(grid, p, v, w, shots);
        if (p.tag == Visible)
            ++visible;
    }
    m_nShots += shots;
    return visible;
}

// On entry tilt and rotation are the requested position, on Ok the next one. After
// PositioningError the scan still belongs to the caller; otherwise it has been appended to the
// scan list or deleted, so the caller must not free it.
int CQRXReScan::AddScan(CObjPtCloud* scan, int& tilt, int& rotation)
{
    if (!scan)
        return PositioningError;
    int scanTilt = 0, scanRotation = 0;
    ReadScanPosition(scan->m_nScanGridSize, scanTilt, scanRotation);
    // Tilt is compared directly, rotation round the circle, so 359 and 1 are 2 degrees apart.
    if (std::llabs(static_cast<long long>(scanTilt) - tilt) > m_nPositioningTolerance ||
        RotationDifference(scanRotation, rotation) > m_nPositioningTolerance)
        return PositioningError;
    const int gridTilt = PutOnGrid(scanTilt, m_nTiltDelta);
    int gridRotation = PutOnGrid(scanRotation, m_nRotDelta);
    if (gridRotation == 360)
        gridRotation = 0;
    // Must be asked before the requested position is added below. That is often the scan's own
    // grid position, and the new scan would then look like a repetition and be deleted.
    const bool used = IsPositionUsed(gridTilt, gridRotation) != 0;

    AddUsedPosition(tilt, rotation);
    RecordProcessedHole(m_CurrentHole);
    if (IsTopHole(m_CurrentHole))
        ++m_nTopHoleScans;

    // A scan from a position already covered is dropped and the fast mesh stays as it is; the
    // search then goes on with the hole marked as processed.
    if (used || !m_pScans) {
        delete scan;
    } else {
        m_pScans->push_back(scan);
        AddUsedPosition(gridTilt, gridRotation);
        m_FastMesh.Clear();
        ScopedStopwatch watch(m_pMonitor, "BuildFastMesh");
        const int built = BuildFastMesh();
        watch.Stop();
        if (m_pMonitor)
            m_pMonitor->Log("\n");
        // The scan stays in the list in this case, and tilt and rotation keep the requested
        // position.
        if (built != Ok)
            return MeshFailed;
    }
    int rc = NoPosition;
    {
        ScopedStopwatch watch(m_pMonitor, "CalcAngles");
        rc = CalcAngles(tilt, rotation);
    }
    if (m_pMonitor)
        m_pMonitor->Log("\n");
    return rc;
}

// Blocks the offered position and looks for another one on the same hole, up to MaxRetries times.
// After that, or when the search finds nothing, the hole is recorded as processed and CalcAngles
// chooses anew.
int CQRXReScan::SkipPosition(int& tilt, int& rotation)
{
    AddUsedPosition(tilt, rotation);
    if (m_nRetries < MaxRetries) {
        ++m_nRetries;
        // The search works on copies, so a result that is turned down does not reach the caller's
        // values.
        int t = tilt, r = rotation;
        // A result that wraps onto a used position (a skipped one seen from
        // the other side of rotation 0) would be offered again: no result.
        if (SearchAngles(*m_pCurrentHoleCloud, m_CurrentHole.tilt, m_CurrentHole.rotation, m_nTiltDelta, m_nRotDelta, t,
                         r) == Ok &&
            IsPositionUsed(t, r) == 0) {
            tilt = t;
            rotation = r;
            return Ok;
        }
    }
    RecordProcessedHole(m_CurrentHole);
    return CalcAngles(tilt, rotation);
}

// Returns null for a fast mesh without triangles, which ClassifyPoint takes as an unobstructed
// view.
const CORVAMeshGrid* CQRXReScan::FastMeshGrid()
{
    if (m_FastMesh.GetNumTriangles() == 0)
        return nullptr;
    return m_FastMesh.GetMeshGrid(3.0f * m_FastMesh.GetAverageEdgeLength());
}
