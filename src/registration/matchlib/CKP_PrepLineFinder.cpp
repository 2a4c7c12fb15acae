/*
 * Reduces a scanned cloud to one line point per angular slice around the z axis, then parts the
 * cloud along that line. A run estimates the axis position from a horizontal cut and shifts the
 * cloud in x and y, and the slicing and cut-plane steps work in that shifted frame. m_SliceData
 * carries the state between steps: RunSlicePipeline has it build the slices and their prep-line
 * indices, which the cut-plane search and the split read afterwards. The array interface wraps the
 * same run, called in the order SetInputArrays, FindPrepLineInInput, GetResultArrays, with member
 * clouds holding the data between calls.
 */
#include "registration/matchlib/CKP_PrepLineFinder.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CKP_Point.h"
#include "objects/document/CORVAView.h"
#include "registration/matchlib/CKP_PointCloud.h"

namespace {

// Degrees per radian as the slice sectors use it.
constexpr float DegreesPerRadian = 57.2957763671875f;
// Plane angles are 2k degrees for k = 0..NumAngles-1.
constexpr int NumAngles = 90;

void LogLine(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

void Status(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void ProfilePoint(const CKP_PointCloud* profile, int index, float p[3])
{
    profile->GetPointObject(index)->GetPosition(p);
}

// Moves every point by (dx, dy, 0) and stores the new box.
void ShiftXY(CKP_PointCloud* cloud, float dx, float dy)
{
    const int n = cloud->GetNumPoints();
    for (int i = 0; i < n; ++i) {
        CKP_Point* p = cloud->GetPointObject(i);
        p->x += dx;
        p->y += dy;
    }
    // Grids built on the old positions no longer fit.
    cloud->DeleteGrid();
    cloud->DeleteHashGrid();
    cloud->ComputeBoundingBox();
}

}   // namespace

CKP_PrepLineFinder::CKP_PrepLineFinder() { m_SliceData.m_bDiscard = false; }

// Releases whatever the array interface left behind. FindPrepLineInInput and GetResultArrays set
// each pointer they free to nullptr, which keeps this loop from deleting a cloud twice.
CKP_PrepLineFinder::~CKP_PrepLineFinder()
{
    for (CKP_PointCloud* cloud : {m_pInputCloud, m_pCompanionCloud, m_pCutCloud, m_pPrepLineCloud}) {
        if (cloud) {
            cloud->DeleteAllPoints();
            delete cloud;
        }
    }
    delete[] m_pExcludedIndices;
}

// Runs the indexed variant with a throwaway buffer. The split lists at most one index per input
// point, so the point count bounds the buffer; the extra element gives an empty cloud real storage
// too.
bool CKP_PrepLineFinder::FindPrepLine(CKP_PointCloud* cloud, CKP_PointCloud* cutCloud, CKP_PointCloud* prepLineCloud,
                                      float boxAverage, float neighbourhood, int sections, float minSeparation,
                                      float boxApprox, float zCutHeight, int& tracked)
{
    std::vector<int32_t> indices(static_cast<size_t>(cloud->GetNumPoints()) + 1);
    int count = 0;
    return FindPrepLineWithIndices(cloud, cutCloud, indices.data(), count, prepLineCloud, boxAverage, neighbourhood,
                                   sections, minSeparation, boxApprox, zCutHeight, tracked);
}

bool CKP_PrepLineFinder::FindPrepLineWithIndices(CKP_PointCloud* cloud, CKP_PointCloud* cutCloud, int32_t* indices,
                                                 int& count, CKP_PointCloud* prepLineCloud, float boxAverage,
                                                 float neighbourhood, int sections, float minSeparation,
                                                 float boxApprox, float zCutHeight, int& tracked)
{
    count = 0;
    // Scaling by the average spacing lets the same settings fit scans of different density:
    // spacing 0.1 and neighbourhood 3 give a half width of 0.3.
    const float a = cloud->GetAverageSpacing();
    float centre[3], axis[3];
    FindAxisAndCentre(cloud, a * neighbourhood, a * boxAverage, zCutHeight, centre, axis);
    SubtractCentre(cloud, centre);
    if (!RunSlicePipeline(cloud, prepLineCloud, a * neighbourhood, sections, a * minSeparation, a * boxApprox,
                          tracked)) {
        LogLine(m_pMonitor, "Error in PL-Finding");
        return false;
    }
    // The split must run before the centre is added back, because the slice profiles and
    // SliceOfPoint refer to the centred frame.
    if (prepLineCloud->GetNumPoints() > 0)
        SplitAtCutPlanes(cloud, cutCloud, indices, count);
    AddCentre(cloud, centre);
    // Both result clouds are shifted as a whole, so points they held before the call would move
    // too; pass them in empty.
    AddCentre(prepLineCloud, centre);
    AddCentre(cutCloud, centre);
    cloud->ComputeBoundingBox();
    prepLineCloud->ComputeBoundingBox();
    cutCloud->ComputeBoundingBox();
    return true;
}

// The tracked line goes into a local cloud that is dropped at the end, since the caller can read
// it from the profiles through the indices. Both output vectors are appended to in step, so entry
// i of each describes the same slice as long as they had equal lengths on entry.
bool CKP_PrepLineFinder::FindPrepLineAndSlices(CKP_PointCloud* cloud, std::vector<int>& prepLineIndices,
                                               float centre[3], float axis[3], float boxAverage, float neighbourhood,
                                               int sections, float minSeparation, float boxApprox, float zCutHeight,
                                               std::vector<CKP_PointCloud*>& slices)
{
    CKP_PointCloud prepLine(true);
    const float a = cloud->GetAverageSpacing();
    FindAxisAndCentre(cloud, a * neighbourhood, a * boxAverage, zCutHeight, centre, axis);
    SubtractCentre(cloud, centre);
    int tracked = 0;
    if (!RunSlicePipeline(cloud, &prepLine, a * neighbourhood, sections, a * minSeparation, a * boxApprox, tracked)) {
        LogLine(m_pMonitor, "Error in PL-Finding");
        return false;
    }
    cloud->ComputeBoundingBox();
    for (const CKP_SliceData::OneSlice* slice : m_SliceData.m_Slices) {
        prepLineIndices.push_back(slice->m_iPrepLineIndex);
        auto* copy = new CKP_PointCloud(true);
        const CKP_PointCloud* profile = slice->m_pProfile;
        // A slice without a profile still yields an empty cloud, which keeps the positions in
        // `slices` and `prepLineIndices` matched.
        const int m = profile ? profile->GetNumPoints() : 0;
        for (int j = 0; j < m; ++j) {
            float p[3];
            ProfilePoint(profile, j, p);
            copy->AddPoint(p[0], p[1], p[2]);
        }
        // Only the copy moves back to the input frame; the profile kept in m_SliceData stays
        // centred.
        AddCentre(copy, centre);
        slices.push_back(copy);
    }
    return true;
}

void CKP_PrepLineFinder::FindAxisAndCentre(CKP_PointCloud* cloud, float halfWidth, float cellSize, float zCutHeight,
                                           float centre[3], float axis[3])
{
    ShareServices();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    cloud->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // The cut height is a fraction of the z extent: with z from 2 to 12 and zCutHeight 0.3 the
    // plane lies at z = 5. As the normal is vertical, the x and y of the plane point have no
    // influence.
    const float planePoint[3] = {xmin, ymin, zmin + (zmax - zmin) * zCutHeight};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    auto* cut = new CKP_PointCloud(true);
    m_SliceData.CutCloudWithPlane(cloud, cut, planePoint, normal, halfWidth);
    cut->ComputeBoundingBox();
    auto* reduced = new CKP_PointCloud(false);
    // The centre is averaged over the reduced points instead of the whole cut, so densely scanned
    // stretches of the outline do not pull it towards themselves.
    if (cut->GetNumPoints() > 0)
        cut->ReduceToCellPoints(reduced, cellSize);
    centre[0] = centre[1] = centre[2] = 0.0f;
    const int m = reduced->GetNumPoints();
    // An empty reduction skips the loop and with it the division by m. The centre then stays (0,
    // 0, 0) and SubtractCentre moves nothing.
    for (int i = 0; i < m; ++i) {
        const CKP_Point* p = reduced->GetPointObject(i);
        centre[0] += p->x / static_cast<float>(m);
        centre[1] += p->y / static_cast<float>(m);
        centre[2] += p->z / static_cast<float>(m);
    }
    axis[0] = 0.0f;
    axis[1] = 0.0f;
    axis[2] = 1.0f;
    if (m_pView) {
        const CKP_Point start(centre[0], centre[1], centre[2] + 10.0f);
        const CKP_Point end(centre[0] - 10.0f * axis[0], centre[1] - 10.0f * axis[1], centre[2] - 10.0f * axis[2]);
        m_pView->AddMarkerLineKP(start, end, 3.0f, 2);
    }
    delete reduced;
    delete cut;
}

// Copies the pointers afresh at the start of each step that needs them, so services set on the
// finder after its construction still reach the slice data.
void CKP_PrepLineFinder::ShareServices()
{
    m_SliceData.m_pMonitor = m_pMonitor;
    m_SliceData.m_pDoc = m_pDoc;
    m_SliceData.m_pView = m_pView;
    m_SliceData.m_pApp = m_pApp;
}

// Only x and y are shifted; centre[2] is ignored, so heights keep their input values throughout a
// run.
void CKP_PrepLineFinder::SubtractCentre(CKP_PointCloud* cloud, const float centre[3])
{
    ShiftXY(cloud, -centre[0], -centre[1]);
}

// Undoes SubtractCentre up to float rounding, and brings clouds built in the centred frame back to
// the input frame.
void CKP_PrepLineFinder::AddCentre(CKP_PointCloud* cloud, const float centre[3])
{
    ShiftXY(cloud, centre[0], centre[1]);
}

// Tries up to three pairs of analysis and tracking and stops at the first that succeeds. The order
// matters: sorting and orienting come before the first analysis, and the later analyses run on the
// slices as the earlier steps left them.
bool CKP_PrepLineFinder::RunSlicePipeline(CKP_PointCloud* cloud, CKP_PointCloud* prepLineCloud, float halfWidth,
                                          int sections, float minSeparation, float boxApprox, int& tracked)
{
    ShareServices();
    const auto writeSlices = [this]() {
        Status(m_pApp, "Writing slices....");
        m_SliceData.WriteSlices("slices.pcr");
        Status(m_pApp, "Ready");
    };
    Status(m_pApp, "Slicing cloud....");
    // When slicing fails, `tracked` keeps the caller's value and no slice file is written.
    if (m_SliceData.SliceCloud(cloud, sections, halfWidth) != 0) {
        Status(m_pApp, "Ready");
        return false;
    }
    Status(m_pApp, "Sorting slices....");
    m_SliceData.SortSlices(minSeparation, boxApprox);
    Status(m_pApp, "Orientating slices....");
    m_SliceData.OrientSlices();
    Status(m_pApp, "Analyse Slices....");
    m_SliceData.AnalyseSlices(minSeparation);
    Status(m_pApp, "Track Prepline....");
    if (m_SliceData.TrackPrepLine1(prepLineCloud) == 0) {
        tracked = sections;
        writeSlices();
        return true;
    }
    Status(m_pApp, "Analyse Slices....");
    m_SliceData.AnalyseSlices2();
    Status(m_pApp, "Track Prepline....");
    if (m_SliceData.TrackPrepLine2(prepLineCloud) == 0) {
        tracked = sections;
        writeSlices();
        return true;
    }
    Status(m_pApp, "Analyse Slices....");
    m_SliceData.AnalyseSlices3();
    Status(m_pApp, "Track Prepline....");
    // The first two trackers signal success with 0, but this one returns the number handed to the
    // caller. Success is therefore judged by the points in the line cloud: with 90 sections, 89
    // points count as a failure, and the slices are written all the same.
    tracked = m_SliceData.TrackPrepLine3(prepLineCloud);
    writeSlices();
    return prepLineCloud->GetNumPoints() == sections;
}

// Builds the directions that the candidate planes of one slice share. The modulo closes the ring,
// so the last slice is paired with slice 0. Both slices need a profile and a valid prep-line
// index, and the cloud must be centred, because P's x and y are taken as the radial direction from
// the axis.
void CKP_PrepLineFinder::PlaneFrame(int slice, float P[3], float D[3], float V0[3], float T[3]) const
{
    const int n = static_cast<int>(m_SliceData.m_Slices.size());
    const CKP_SliceData::OneSlice* here = m_SliceData.m_Slices[static_cast<size_t>(slice)];
    const CKP_SliceData::OneSlice* next = m_SliceData.m_Slices[static_cast<size_t>((slice + 1) % n)];
    float Q[3];
    ProfilePoint(here->m_pProfile, here->m_iPrepLineIndex, P);
    ProfilePoint(next->m_pProfile, next->m_iPrepLineIndex, Q);
    for (int i = 0; i < 3; ++i)
        D[i] = P[i] - Q[i];
    V0[0] = P[0];
    V0[1] = P[1];
    V0[2] = 0.0f;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_KPMath.Cross(up, V0, T);
}

// The plane contains the line direction D and the radial direction tilted about the tangent. Index
// 0 leaves the radial direction horizontal and index 45 turns it by 90 degrees to vertical.
// Indices 0 to 89 cover every tilt, since a turn by 180 degrees would only reverse the normal.
void CKP_PrepLineFinder::PlaneNormal(const float D[3], const float V0[3], const float T[3], int angleIndex,
                                     float normal[3]) const
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float V[3] = {V0[0], V0[1], V0[2]};
    m_KPMath.RotateAboutAxis(V, origin, T, 2.0f * static_cast<float>(angleIndex));
    m_KPMath.Cross(V, D, normal);
}

void CKP_PrepLineFinder::PlaneAtAngle(int slice, int angleIndex, float normal[3]) const
{
    float P[3], D[3], V0[3], T[3];
    PlaneFrame(slice, P, D, V0, T);
    PlaneNormal(D, V0, T, angleIndex, normal);
}

// Tests all 90 tilts against the slice's own profile and takes the middle of the widest acceptable
// range, which leaves the most room on both sides. `angleIndex` is written only on success,
// whereas `normal` and `down` are also set when the plane is refused as suspicious.
bool CKP_PrepLineFinder::FindCutPlane(int slice, float normal[3], bool& down, int& angleIndex)
{
    const CKP_SliceData::OneSlice* here = m_SliceData.m_Slices[static_cast<size_t>(slice)];
    float P[3], D[3], V0[3], T[3];
    PlaneFrame(slice, P, D, V0, T);

    bool acceptable[NumAngles];
    bool any = false;
    for (int k = 0; k < NumAngles; ++k) {
        float N[3];
        PlaneNormal(D, V0, T, k, N);
        acceptable[k] = IsSeparatingPlane(here->m_pProfile, here->m_iPrepLineIndex, P, N);
        any = any || acceptable[k];
    }
    if (!any) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Error! No cut plane found at slice %i\n", slice);
        return false;
    }
    // The middle of the longest run of acceptable angles, cyclically.
    int g = 0, best = 0, start = 0;
    bool inRun = false;
    // Two passes over the circle let a run cross from index 89 to 0. If 85 to 89 and 0 to 4 are
    // acceptable, the first pass finds 0 to 4 with length 5; the run from position 85 then ends at
    // 95 with length 10 and gives g = 180 / 2 % 90 = 0. If all tilts are acceptable, no run ends
    // and g stays 0.
    for (int position = 0; position < 2 * NumAngles; ++position) {
        const bool ok = acceptable[position % NumAngles];
        if (ok && !inRun) {
            inRun = true;
            start = position;
        } else if (!ok && inRun) {
            inRun = false;
            // The strict comparison keeps the first of several equally long runs, so the second
            // pass does not replace a result with its own repetition.
            if (position - start > best) {
                best = position - start;
                g = ((start + position) / 2) % NumAngles;
            }
        }
    }
    PlaneNormal(D, V0, T, g, normal);
    // The direction of the normal follows from the cross product and can point either way, so its
    // vertical sense is recorded for the side test in SplitAtCutPlanes.
    down = normal[2] < 0.0f;
    // Indices 26 to 65 are tilts of 52 to 130 degrees, planes that stand too steeply. The caller
    // replaces them with a plane derived from neighbouring slices.
    if (g >= 26 && g <= 65) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Cut plane seems suspicious and was refused in slice %i\n", slice);
        return false;
    }
    angleIndex = g;
    return true;
}

// Accepts a plane when the profile points before `index` lie on one side and those after it on one
// side, with the two neighbours of `index` not strictly on the same side. The point at `index`
// itself is not tested. An empty range passes, so an index at either end of the profile leaves
// only the other part to check.
bool CKP_PrepLineFinder::IsSeparatingPlane(const CKP_PointCloud* profile, int index, const float planePoint[3],
                                           const float normal[3])
{
    const int m = profile->GetNumPoints();
    const auto s = [&](int j) { return m_KPMath.SignedPlaneDistance(planePoint, normal, profile->GetPointObject(j)); };
    // One side for every point of [from, to).
    const auto oneSide = [&](int from, int to) {
        bool negative = false, other = false;
        for (int j = from; j < to; ++j) {
            // A distance of exactly 0 counts with the positive side here, so a part with points on
            // the plane and points at negative distance is refused.
            if (s(j) < 0.0f)
                negative = true;
            else
                other = true;
            if (negative && other)
                return false;
        }
        return true;
    };
    if (!oneSide(0, index))
        return false;
    // With the prep-line point first there is no point before it to compare.
    if (index > 0 && index + 1 < m) {
        // Both comparisons are strict, so a neighbour lying exactly on the plane does not cause a
        // refusal at this step.
        const float s0 = s(index - 1), s1 = s(index + 1);
        if ((s0 < 0.0f && s1 < 0.0f) || (s0 > 0.0f && s1 > 0.0f))
            return false;
    }
    return oneSide(index + 1, m);
}

// Tests whether a plane still separates the profile when tilted a little either way, not just in
// its exact position. `point` must be in the centred frame, because its x and y give the radial
// direction from which the tilt axis is built.
bool CKP_PrepLineFinder::CheckPlanePosition(const CKP_PointCloud* profile, int index, const float point[3],
                                            const float normal[3])
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float radial[3] = {point[0], point[1], 0.0f};
    float T[3];
    m_KPMath.Cross(up, radial, T);
    float plus[3] = {normal[0], normal[1], normal[2]};
    float minus[3] = {normal[0], normal[1], normal[2]};
    m_KPMath.RotateAboutAxis(plus, origin, T, 8.0f);
    // 352 degrees is the same turn as -8 degrees, the counterpart of the tilt above.
    m_KPMath.RotateAboutAxis(minus, origin, T, 352.0f);
    // All three tests run before anything is logged, so one call can write both messages.
    const bool first = IsSeparatingPlane(profile, index, point, normal);
    const bool second = IsSeparatingPlane(profile, index, point, plus);
    const bool third = IsSeparatingPlane(profile, index, point, minus);
    if (!first || !second)
        LogLine(m_pMonitor, "Plane pos check failed\n");
    if (!third)
        LogLine(m_pMonitor, "First plane pos check failed... more checks necessary\n");
    return first && second && third;
}

// For indices at most 45 apart the plane lies at their mean, rounded down: 10 and 15 give index
// 12, a tilt of 24 degrees. Only the angle comes from the neighbours; the plane is built on the
// line points of `slice` itself.
void CKP_PrepLineFinder::CutPlaneFromAngle(int a, int b, int slice, float normal[3], bool& down)
{
    const int n = static_cast<int>(m_SliceData.m_Slices.size());
    int g = (a + b) / 2;
    if (std::abs(a - b) > 45)
        g = (g + 47) % n;
    PlaneAtAngle(slice, g, normal);
    down = normal[2] < 0.0f;
}

// Finds the sector from the direction of p about the z axis, so p must be in the centred frame;
// its height plays no part.
int CKP_PrepLineFinder::SliceOfPoint(const float p[3]) const
{
    const int n = static_cast<int>(m_SliceData.m_Slices.size());
    float v[2] = {p[0], p[1]};
    m_KPMath.Normalize2D(v);
    const float e = v[0], h = v[1];
    // The absolute value folds the direction into one quadrant, and the signs below unfold it.
    // With 90 slices of 4 degrees, (1, -1) gives 45 / 4, so q = 11 and slice 11. (-1, -1) gives 45
    // - 11 - 1 = 33, (-1, 1) gives 45 + 11 = 56 and (1, 1) gives 90 - 11 - 1 = 78.
    const int q =
        static_cast<int>(std::floor(std::acos(std::fabs(e)) * DegreesPerRadian / (360.0f / static_cast<float>(n))));
    if (e >= 0.0f && h <= 0.0f)
        return q;
    if (e <= 0.0f && h <= 0.0f)
        return n / 2 - q - 1;
    if (e <= 0.0f && h >= 0.0f)
        return n / 2 + q;
    return n - q - 1;
}

// Works in three passes: find a plane for each slice, fill in the refused ones from accepted
// neighbours, then sort each cloud point by the plane of its own sector. The cloud must still be
// centred and the slices must carry their prep-line indices.
void CKP_PrepLineFinder::SplitAtCutPlanes(CKP_PointCloud* cloud, CKP_PointCloud* cutCloud, int32_t* indices, int& count)
{
    count = 0;
    const int n = static_cast<int>(m_SliceData.m_Slices.size());
    std::vector<float> normals(static_cast<size_t>(3 * n), 0.0f);
    std::vector<char> down(static_cast<size_t>(n), 0), accepted(static_cast<size_t>(n), 0);
    std::vector<int> angles(static_cast<size_t>(n), 0);
    int first = -1;
    for (int i = 0; i < n; ++i) {
        bool d = false;
        // A refused slice keeps angle index 0, which the correction does not read; its normal and
        // `down` flag are overwritten there.
        accepted[static_cast<size_t>(i)] = FindCutPlane(i, &normals[static_cast<size_t>(3 * i)], d,
                                                        angles[static_cast<size_t>(i)]);
        down[static_cast<size_t>(i)] = d;
        if (first < 0 && accepted[static_cast<size_t>(i)])
            first = i;
    }
    if (first < 0) {
        // No neighbour to correct from: the cloud is not split.
        LogLine(m_pMonitor, "No cut plane accepted in any slice: cloud not split\n");
        return;
    }
    // Refused slices get the plane between their accepted neighbours.
    int runStart = -1;
    // Starting at an accepted slice guarantees a predecessor for each refused run, and going on
    // past n closes a run that wraps. With n = 10, first = 2 and slices 8, 9, 0 and 1 refused, the
    // run starts at position 8 and ends at 12, which is slice 2 again.
    for (int position = first; position < 2 * n; ++position) {
        const int slice = position % n;
        if (!accepted[static_cast<size_t>(slice)]) {
            if (runStart < 0)
                runStart = position;
            continue;
        }
        if (runStart < 0)
            continue;
        // These are the accepted slices just after and just before the run. If only one slice was
        // accepted, both are that slice and its angle index is used all round.
        const int a1 = angles[static_cast<size_t>(slice)];
        const int a0 = angles[static_cast<size_t>((runStart - 1) % n)];
        for (int t = runStart; t < position; ++t) {
            const size_t ts = static_cast<size_t>(t % n);
            bool d = false;
            CutPlaneFromAngle(a1, a0, t % n, &normals[3 * ts], d);
            down[ts] = d;
            // Marking the slice as accepted keeps the rest of the loop from correcting it a second
            // time.
            accepted[ts] = 1;
            if (m_pMonitor)
                m_pMonitor->LogFormat("Cut plane %i corrected by middle of nb's\n", t);
        }
        runStart = -1;
    }
    const int m = cloud->GetNumPoints();
    for (int j = 0; j < m; ++j) {
        const CKP_Point* p = cloud->GetPointObject(j);
        float position[3];
        p->GetPosition(position);
        const int l = SliceOfPoint(position);
        const CKP_SliceData::OneSlice* slice = m_SliceData.m_Slices[static_cast<size_t>(l)];
        float mark[3];
        ProfilePoint(slice->m_pProfile, slice->m_iPrepLineIndex, mark);
        const float o = m_KPMath.SignedPlaneDistance(mark, &normals[static_cast<size_t>(3 * l)], p);
        const bool isDown = down[static_cast<size_t>(l)] != 0;
        // Reversing a normal flips both the sign of o and the `down` flag, so the chosen side does
        // not depend on how the normal happens to point. A point exactly on the plane goes to the
        // cut cloud in either case.
        if ((o >= 0.0f && isDown) || (o <= 0.0f && !isDown))
            cutCloud->AddPoint(p->x, p->y, p->z);
        else
            indices[count++] = j;
    }
}

// The two clouds are paired by index: companion point i belongs to input point i. GetResultArrays
// relies on this when it selects companions by the indices of input points.
void CKP_PrepLineFinder::SetInputArrays(int count, const float* x, const float* y, const float* z, const float* x2,
                                        const float* y2, const float* z2)
{
    m_pInputCloud = new CKP_PointCloud(true);
    m_pCompanionCloud = new CKP_PointCloud(true);
    for (int i = 0; i < count; ++i) {
        m_pInputCloud->AddPoint(x[i], y[i], z[i]);
        m_pCompanionCloud->AddPoint(x2[i], y2[i], z2[i]);
    }
    m_pInputCloud->ComputeBoundingBox();
}

// Consumes the input cloud whether or not the run succeeds, so another run needs SetInputArrays
// first. Without an input it returns false with cutCount 0 and leaves `tracked` unchanged.
bool CKP_PrepLineFinder::FindPrepLineInInput(int sections, float boxAverage, float neighbourhood, float minSeparation,
                                             float boxApprox, float zCutHeight, int& cutCount, int& tracked)
{
    const auto drop = [](CKP_PointCloud*& cloud) {
        if (cloud) {
            cloud->DeleteAllPoints();
            delete cloud;
            cloud = nullptr;
        }
    };
    cutCount = 0;
    if (!m_pInputCloud)
        return false;
    // Results of an earlier run are released before new ones are created, and the index buffer
    // gets room for each input point, the most the split can list.
    delete[] m_pExcludedIndices;
    m_pExcludedIndices = new int32_t[static_cast<size_t>(m_pInputCloud->GetNumPoints()) + 1];
    m_iNumExcluded = 0;
    drop(m_pCutCloud);
    drop(m_pPrepLineCloud);
    m_pCutCloud = new CKP_PointCloud(true);
    m_pPrepLineCloud = new CKP_PointCloud(true);
    m_SliceData.m_bDiscard = false;
    // FindPrepLineWithIndices logs the failure itself.
    if (!FindPrepLineWithIndices(m_pInputCloud, m_pCutCloud, m_pExcludedIndices, m_iNumExcluded, m_pPrepLineCloud,
                                 boxAverage, neighbourhood, sections, minSeparation, boxApprox, zCutHeight, tracked)) {
        // After a failure nothing is kept, so a following GetResultArrays finds no companion cloud
        // and returns without writing.
        drop(m_pInputCloud);
        drop(m_pCompanionCloud);
        drop(m_pCutCloud);
        drop(m_pPrepLineCloud);
        delete[] m_pExcludedIndices;
        m_pExcludedIndices = nullptr;
        m_iNumExcluded = 0;
        return false;
    }
    // On success the caller learns the size needed for the cut arrays here, while the companion
    // cloud, cut cloud, line cloud and indices stay alive for GetResultArrays.
    cutCount = m_pCutCloud->GetNumPoints();
    drop(m_pInputCloud);
    return true;
}

// Hands out the results and then frees them, so it delivers once per run. The caller provides
// arrays that are large enough, as no sizes are checked. After a split, companion entry i belongs
// to cut entry i, because both follow the input order.
void CKP_PrepLineFinder::GetResultArrays(float* cutX, float* cutY, float* cutZ, float* compX, float* compY,
                                         float* compZ, float* lineX, float* lineY, float* lineZ)
{
    if (!m_pCompanionCloud)
        return;
    const auto copy = [](const CKP_PointCloud* cloud, float* x, float* y, float* z) {
        if (!cloud)
            return;
        for (int i = 0; i < cloud->GetNumPoints(); ++i)
            cloud->GetPoint(i, x[i], y[i], z[i]);
    };
    copy(m_pCutCloud, cutX, cutY, cutZ);
    int next = 0, written = 0;
    for (int i = 0; i < m_pCompanionCloud->GetNumPoints(); ++i) {
        // One forward cursor is enough because the split stores its indices in increasing order.
        // With indices 1 and 2 listed and four companions, points 0 and 3 are written to slots 0
        // and 1.
        if (next < m_iNumExcluded && m_pExcludedIndices[next] == i) {
            ++next;
            continue;
        }
        m_pCompanionCloud->GetPoint(i, compX[written], compY[written], compZ[written]);
        ++written;
    }
    copy(m_pPrepLineCloud, lineX, lineY, lineZ);
    for (CKP_PointCloud** cloud : {&m_pCompanionCloud, &m_pCutCloud, &m_pPrepLineCloud}) {
        if (*cloud) {
            (*cloud)->DeleteAllPoints();
            delete *cloud;
            *cloud = nullptr;
        }
    }
    delete[] m_pExcludedIndices;
    m_pExcludedIndices = nullptr;
    m_iNumExcluded = 0;
}

// The flag holds only until the next FindPrepLineInInput with an input cloud, which sets it back
// to false before its run; the other entry points leave it as it is.
void CKP_PrepLineFinder::SetDiscardFlags() { m_SliceData.m_bDiscard = true; }
