/*
 * Finds cylinders in a point cloud by sorting its points by curvature. DetectCylindersInCloud
 * copies the cloud into records, builds a curvature histogram and hands each of its peaks to
 * AnalysePeak, which splits the peak's band into connected regions and filters, fits, grows and
 * refits each one. A state per record drives this: 1 untouched, 2 in the band, 3 taken, reset for
 * every peak. Peaks may run on several threads, so each writes to its own PeakOutcome, and the
 * results are merged in peak order afterwards. DetectCylinders wraps this with the dialog, cloud
 * conversion and the document.
 */
#include "fitting/CDetectCylinder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <utility>

#include "core/CFloatHistogram.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/RunBeside.h"
#include "fitting/CFitDetectCylinderDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Sectors around the axis, 36 degrees each; SliceValue and ComputeRadialCoverage must agree on
// this number.
constexpr int kSectors = 10;
// Preview and accepted regions in the view: point size 1, palette colours.
constexpr int kPreviewPalette = 14;
constexpr int kRegionPalette = 0;
constexpr uint32_t kCylinderColour = 255;
// Records per thread of the great-circle filter's loops.
constexpr size_t kRecordsPerThread = 16384;

std::string Numbered(const std::string& label, int number) { return label + " " + std::to_string(number); }

void SetStatus(const std::string& text) { orvena::platform::Status().SetText(0, text); }

// Largest value over the start sectors q whose flag and that of q + 1 are set:
// 1 + the flagged sectors following without a gap from q + 2 to q + 10.
int SliceValue(const bool* flags)
{
    // A run of n flagged sectors gives n - 1: one alone gives 0, three in a row 2. Only the full
    // ring reaches 10, since from q + 2 to q + 10 the count wraps round to q itself and finds 9.
    int best = 0;
    for (int q = 0; q < kSectors; ++q) {
        if (!flags[q] || !flags[(q + 1) % kSectors])
            continue;
        int count = 0;
        for (int j = q + 2; j <= q + kSectors && flags[j % kSectors]; ++j)
            ++count;
        best = std::max(best, 1 + count);
    }
    return best;
}

using Record = CDetectCylinder::CylDetPoint;

// The state of a record in the step's own field, for the steps called on
// their own.
int32_t& OwnState(Record* p) { return p->state; }

// Every record with lower < curvature < upper to state 2 and into the band,
// in record order.
template <class State>
void TakeBand(const std::vector<Record*>& records, std::vector<Record*>& band, float lower, float upper, State&& state)
{
    // Both bounds are exclusive, and a curvature that is not a number fails both comparisons, so
    // it stays out. The limits match those used when the histogram is filled.
    for (Record* p : records)
        if (p->curvature > lower && p->curvature < upper) {
            state(p) = 2;
            band.push_back(p);
        }
}

// The connected set of state-2 records from the band's first one in state 2,
// taken into state 3; false when none is left.
template <class State>
bool TakeRegion(const std::vector<Record*>& band, std::vector<Record*>& region, State&& state)
{
    // The search starts at the front of the band on every call; records taken by earlier calls are
    // in state 3 and are passed over, so repeated calls return the regions one by one.
    const auto seed = std::find_if(band.begin(), band.end(), [&state](Record* p) { return state(p) == 2; });
    if (seed == band.end())
        return false;
    std::vector<Record*> stack{*seed};
    // The state changes when a record is pushed, not when it is popped. Otherwise a record
    // reachable from two neighbours would enter the stack and the region twice.
    state(*seed) = 3;
    region.push_back(*seed);
    while (!stack.empty()) {
        Record* p = stack.back();
        stack.pop_back();
        for (Record* q : p->neighbours)
            if (state(q) == 2) {
                state(q) = 3;
                stack.push_back(q);
                region.push_back(q);
            }
    }
    return true;
}

// From the seeds on the surface, the records connected to them through
// records on the surface; every record visited to state 3.
template <class OnSurface, class State>
void TakeGrowth(const std::vector<Record*>& seeds, std::vector<Record*>& grown, OnSurface&& onSurface, State&& state)
{
    std::vector<Record*> stack;
    // Seeds are tested too, because the fitted surface need not pass near every record it was
    // fitted to. Seeds off the surface are neither kept nor used to spread from.
    for (Record* p : seeds)
        if (onSurface(*p)) {
            state(p) = 3;
            stack.push_back(p);
        }
    grown = stack;
    while (!stack.empty()) {
        Record* p = stack.back();
        stack.pop_back();
        for (Record* q : p->neighbours) {
            // Only state 3 blocks the way, so growth also reaches records outside the curvature
            // band. Records that an earlier region of the same peak took, or that this region lost
            // in the great-circle filter, are not picked up again.
            if (state(q) == 3)
                continue;
            state(q) = 3;
            if (onSurface(*q)) {
                stack.push_back(q);
                grown.push_back(q);
            }
        }
    }
}

// The band cloud "Maximum k" of the records with lower < curvature < upper:
// their positions in record order.
std::unique_ptr<CObjPointCloud> BandCloud(const std::vector<Record*>& records, float lower, float upper, int k)
{
    // Reads curvature and position but no state, so bands can be copied while other threads are
    // still changing the states of the same records.
    const auto inBand = [lower, upper](const Record* p) { return p->curvature > lower && p->curvature < upper; };
    auto band = std::make_unique<CObjPointCloud>(0, 1);
    band->m_vPoints.reserve(static_cast<size_t>(std::count_if(records.begin(), records.end(), inBand)));
    for (const Record* p : records)
        if (inBand(p))
            band->AddNewPoint(p->x, p->y, p->z);
    band->ComputeBoundingBox();
    band->SetStatus(Numbered("Maximum", k));
    return band;
}

}   // namespace

// What one peak yields. Entry c of grown and entry c of cylinders belong together, which the merge
// in DetectCylindersInCloud relies on.
struct CDetectCylinder::PeakOutcome {
    std::unique_ptr<CObjPointCloud> band;   // "Maximum k"
    // The grown records and the cylinder of each region that passed, in
    // region order.
    std::vector<std::unique_ptr<CObjPointCloud>> grown;
    std::vector<std::unique_ptr<CObjCylinder>> cylinders;
    Statistics stats;
    std::string status;
};

CDetectCylinder::CDetectCylinder() : m_pWorkingCloud(std::make_unique<Cloud>(true)) {}

CDetectCylinder::~CDetectCylinder() {}

float CDetectCylinder::AxisDistance(const CylDetPoint& p, const float* base, const float* top) const
{
    // The projection delivers the squared distance, hence the root; callers compare the result
    // directly with a radius.
    const float q[3] = {p.x, p.y, p.z};
    float t = 0.0f, foot[3], d2 = 0.0f;
    m_FitMath.ProjectPointOnLine(q, base, top, &t, foot, &d2);
    return std::sqrt(d2);
}

CDetectCylinder::Cloud::HashGrid* CDetectCylinder::BuildWorkingCloud(const CObjPointCloud& cloud, Cloud& records,
                                                                     float a)
{
    // Appends one record per point in source order. The bounding box computed here is also what
    // GetMinCurvature reads later, so this has to run before the histogram is built.
    records.m_vPoints.reserve(records.m_vPoints.size() + static_cast<size_t>(cloud.GetNumPoints()));
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        records.CreatePoint(p->x, p->y, p->z);
    }
    records.ComputeBoundingBox();
    SetStatus("Gridding cloud...");
    return records.BuildHashGrid(CTemplatePointCloudFunc<CylDetPoint>::CellFactor * a);
}

float CDetectCylinder::GetMinCurvature(const Cloud& records) const
{
    // The lower bound is one over the shortest face diagonal of the bounding box. A box of 3 x 4 x
    // 12 has diagonals 5, 12.4 and 12.6, giving 1 / 5 = 0.2. With no extent along two axes g is 0
    // and the result infinite, which ComputeCurvatureHistogram turns away.
    const double dx = double(records.m_fXMax) - records.m_fXMin, dy = double(records.m_fYMax) - records.m_fYMin,
                 dz = double(records.m_fZMax) - records.m_fZMin;
    const double g = std::sqrt(std::min({dx * dx + dy * dy, dx * dx + dz * dz, dy * dy + dz * dz}));
    return static_cast<float>(1.0 / g);
}

// The upper bound falls as the point distance grows: d = 0.02 gives 1 / 0.1 = 10. Callers must
// rule out d = 0 first.
float CDetectCylinder::GetMaxCurvature(float d) const { return 1.0f / (5.0f * d); }

int CDetectCylinder::ComputeCurvatureHistogram(Cloud& records, CFloatHistogram& histogram, float a, float d)
{
    // Written as a negated comparison together with isfinite, so zero, negative, infinite and
    // not-a-number radii all end here before any work is done.
    if (!std::isfinite(a) || !(a > 0.0f))
        return -1;
    m_PointCloudFunc.m_pMonitor = m_pMonitor;
    float lo = 0.0f, hi = 0.0f;
    // Curvature must exist before it can be smoothed, and the histogram reads the smoothed values.
    // Both steps run before d is checked, so the records have been processed even when the answer
    // is -1 because of d.
    m_PointCloudFunc.CalculateNormalsAndCurvature(records, a, lo, hi);
    m_PointCloudFunc.SmoothCurvature(records, SmoothingPasses, a, lo, hi);
    // A flat box (infinite lower bound), a point distance of no length or a
    // lower bound at or above the upper one leave no histogram to build.
    const float lower = GetMinCurvature(records);
    if (!std::isfinite(d) || !(d > 0.0f))
        return -1;
    const float upper = GetMaxCurvature(d);
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower < upper))
        return -1;
    histogram.Init(lower, upper, HistogramBins);
    for (const CylDetPoint* p : records.m_vPoints)
        if (p->curvature > lower && p->curvature < upper)
            histogram.AddValue(p->curvature);
    histogram.Smooth(HistogramSmoothing);
    return 0;
}

// Sets state 2 on every record in the range whatever its state was, which makes records taken
// earlier available again. Records outside the range keep their state.
void CDetectCylinder::ExtractCurvatureBand(Cloud& records, Cloud& band, float lower, float upper)
{
    band.Clear();
    TakeBand(records.m_vPoints, band.m_vPoints, lower, upper, OwnState);
    band.ComputeBoundingBox();
}

// False means that the band is too small or that it has no record in state 2 left. A region that
// is returned can still be smaller than MinRegionSize, so the caller has to check its size.
bool CDetectCylinder::ExtractNextRegion(Cloud& band, Cloud& region, float a)
{
    (void)a;
    region.Clear();
    if (band.GetNumPoints() < MinRegionSize)
        return false;
    return TakeRegion(band.m_vPoints, region.m_vPoints, OwnState);
}

// Treats the normals as points. On a cylinder they are perpendicular to the axis, so they lie in
// one plane whose normal is the axis direction. Fits that plane, drops the records far from it,
// fits again to the rest and judges the second plane. Returns 0 when the region passes, 1 when it
// does not; on a rejection greatCircle and axis may already have been written, so use them only
// after 0.
int CDetectCylinder::GreatCircleFilter(Cloud& region, Cloud& greatCircle, float fraction, float distance, float* axis)
{
    greatCircle.Clear();
    if (region.GetNumPoints() < 3)
        return 1;
    CCalcFitPlane& plane = m_PointCloudFunc.m_FitPlane;
    // The copies and the distance tests are one record each, on the threads
    // the loop rule gives: the records lie apart in memory, so one thread
    // mostly waits for them. The plane fits keep their one order.
    const auto threadsFor = [](size_t n) { return orvena::objects::MeshLoopThreads(n, kRecordsPerThread); };
    const auto fitNormals = [&plane, &threadsFor](const std::vector<CylDetPoint*>& records, float* c, float* v) {
        // Both vectors get their full size first, so each thread fills its own slots and the
        // addresses stored in list stay valid until the fit returns.
        std::vector<CORVAPoint> normals(records.size());
        std::vector<CORVAPoint*> list(records.size());
        const auto n = static_cast<std::ptrdiff_t>(records.size());
        const int threads = threadsFor(records.size());
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const CylDetPoint* p = records[static_cast<size_t>(i)];
            normals[static_cast<size_t>(i)].SetCoords(p->nx, p->ny, p->nz);
            list[static_cast<size_t>(i)] = &normals[static_cast<size_t>(i)];
        }
        return plane.FitPlaneToObjPointCloud(list, c, v);
    };
    // Whether each record's normal lies within the distance of the plane.
    const auto near = [&plane, &threadsFor, distance](const std::vector<CylDetPoint*>& records, const float* c,
                                                      const float* v) {
        // One char per record rather than vector<bool>, whose packed bits would make threads
        // writing neighbouring entries touch the same memory.
        std::vector<char> flags(records.size());
        const auto n = static_cast<std::ptrdiff_t>(records.size());
        const int threads = threadsFor(records.size());
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const CylDetPoint* p = records[static_cast<size_t>(i)];
            const float normal[3] = {p->nx, p->ny, p->nz};
            int side = 0;
            float foot[3], h = 0.0f;
            plane.GetPlaneDistance(normal, c, v, &side, foot, &h);
            // GetPlaneDistance hands back the squared distance in h, so the root is needed before
            // comparing with distance.
            flags[static_cast<size_t>(i)] = std::sqrt(h) < distance ? 1 : 0;
        }
        return flags;
    };
    float c[3], v[3];
    // A Gauss image without a plane (normals that are not finite) is no
    // cylinder's.
    if (fitNormals(region.m_vPoints, c, v) != 0)
        return 1;
    const std::vector<char> first = near(region.m_vPoints, c, v);
    std::vector<CylDetPoint*> kept;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i])
            kept.push_back(region.m_vPoints[i]);
    if (static_cast<int>(kept.size()) < MinRegionSize)
        return 1;
    // Copies pointers, not records: greatCircle refers to the same records as region, so their
    // states and neighbours stay usable for the growth step.
    greatCircle.m_vPoints = kept;
    if (fitNormals(kept, c, v) != 0)
        return 1;
    const std::vector<char> second = near(kept, c, v);
    const auto count = std::count(second.begin(), second.end(), char(1));
    std::copy(v, v + 3, axis);
    // The share is taken of the kept records, not of the whole region. With fraction 0.6 and 1000
    // kept, 600 near the second plane pass and 599 do not.
    return static_cast<float>(count) / static_cast<float>(kept.size()) < fraction ? 1 : 0;
}

int CDetectCylinder::CountPointsInBand(const Cloud& cloud, const float* base, const float* top, float radius,
                                       float halfWidth) const
{
    int count = 0;
    for (const CylDetPoint* p : cloud.m_vPoints) {
        const float h = AxisDistance(*p, base, top);
        // Adds 1 for each record strictly inside the shell; a distance that is not a number adds
        // nothing.
        count += radius - halfWidth < h && h < radius + halfWidth;
    }
    return count;
}

// Returns, in radians, how far round the axis the best slice is covered. The cylinder is cut along
// its axis into slices and each slice into sectors. One well covered slice is enough, so a partly
// scanned cylinder can pass. Five neighbouring sectors give SliceValue 4 and so 4 x 36 = 144
// degrees; a full ring gives 360. Input from which no slices can be formed gives 0.
float CDetectCylinder::ComputeRadialCoverage(const Cloud& cloud, const float* base, const float* top, float radius,
                                             float sliceLength) const
{
    const float axis[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (m_FitMath.GetRotationToZ(axis, R) != 0 || !std::isfinite(sliceLength) || !(sliceLength > 0.0f))
        return 0.0f;
    // The third row of R is the direction turned onto z, so this is the axis length. With fabs
    // here and on z below, the slices come out the same whether the axis lands on +z or -z.
    const double length = std::fabs(double(axis[0]) * R[6] + double(axis[1]) * R[7] + double(axis[2]) * R[8]);
    // An axis 1.0 long cut at 0.3 gives ceil(3.33) = 4 slices, numbered 0 to 3. A zero length
    // gives 0 slices and ends in the test below.
    const double slices = std::ceil(length / sliceLength);
    if (!(slices >= 1.0))
        return 0.0f;
    // Slices are kept only where records are: (slice, sector) of every
    // record far enough from the axis, sorted, then read slice by slice.
    const double last = std::min(slices, 4e18) - 1.0;
    std::vector<std::pair<uint64_t, int>> marks;
    marks.reserve(cloud.m_vPoints.size());
    const double minRho = 0.01 * double(radius);
    for (const CylDetPoint* p : cloud.m_vPoints) {
        const float d[3] = {p->x - base[0], p->y - base[1], p->z - base[2]};
        const float x = R[0] * d[0] + R[1] * d[1] + R[2] * d[2];
        const float y = R[3] * d[0] + R[4] * d[1] + R[5] * d[2];
        const float z = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
        // Computed as a double and checked for being finite before the cast; together with the cap
        // of 4e18 in last this keeps the conversion to uint64_t within range.
        const double level = std::trunc(double(std::fabs(z) / sliceLength));
        if (!std::isfinite(level))
            continue;
        const double rho = std::sqrt(double(x) * x + double(y) * y);
        // Closer to the axis than 1 % of the radius, a small shift turns the direction completely,
        // so such a record says nothing about coverage. The negated test also drops values that
        // are not numbers.
        if (!(rho >= minRho))
            continue;
        // asin covers only the half with y >= 0; the mirror step extends the angle to -90 to 270
        // degrees, and adding 90 makes it start at 0. For x = 0, y = 1 this gives 90 / 36 = 2.5,
        // sector 2; for x = 0, y = -1 it gives 270 / 36 = 7.5, sector 7.
        double theta = std::asin(std::clamp(double(x) / rho, -1.0, 1.0));
        if (y < 0.0f)
            theta = std::numbers::pi - theta;
        const double sector = std::floor((theta + std::numbers::pi / 2) * kSectors / (2 * std::numbers::pi));
        // A record at the top end (a whole number of slices, or a little
        // beyond through rounding) counts in the last slice.
        marks.emplace_back(static_cast<uint64_t>(std::min(level, last)),
                           static_cast<int>(std::clamp(sector, 0.0, double(kSectors - 1))));
    }
    // Sorting brings the marks of one slice together, so the loop below needs flags for just one
    // slice at a time, however many slices the axis has.
    std::sort(marks.begin(), marks.end());
    int best = 0;
    // The inner loop moves i on to the next slice; it takes at least one mark each time, so the
    // outer loop ends.
    for (size_t i = 0; i < marks.size();) {
        bool flags[kSectors] = {};
        const uint64_t slice = marks[i].first;
        for (; i < marks.size() && marks[i].first == slice; ++i)
            flags[marks[i].second] = true;
        best = std::max(best, SliceValue(flags));
    }
    return static_cast<float>(best * 2.0 * std::numbers::pi / kSectors);
}

void CDetectCylinder::GrowRegionOnCylinder(Cloud& records, Cloud& grown, float a, const float* base, const float* top,
                                           float radius, float halfWidth, Cloud& seeds)
{
    (void)records;
    (void)a;
    // Cleared before the seeds are read, so seeds and grown must be two different clouds.
    grown.Clear();
    const auto onSurface = [&](const CylDetPoint& p) {
        const float h = AxisDistance(p, base, top);
        return radius - halfWidth < h && h < radius + halfWidth;
    };
    TakeGrowth(seeds.m_vPoints, grown.m_vPoints, onSurface, OwnState);
}

void CDetectCylinder::CopyToPointCloudObject(const Cloud& records, CObjPointCloud& target) const
{
    // Adds to whatever the target already holds; the box is then computed over old and new points
    // together.
    target.m_vPoints.reserve(target.m_vPoints.size() + records.m_vPoints.size());
    for (const CylDetPoint* p : records.m_vPoints)
        target.AddNewPoint(p->x, p->y, p->z);
    target.ComputeBoundingBox();
}

CObjPointCloud* CDetectCylinder::AddCloudObject(std::vector<std::unique_ptr<CObjPointCloud>>& clouds,
                                                const Cloud& records, const std::string& label, int number)
{
    auto object = std::make_unique<CObjPointCloud>(0, 1);
    CopyToPointCloudObject(records, *object);
    object->SetStatus(Numbered(label, number));
    clouds.push_back(std::move(object));
    // The list owns the object. The pointer stays valid when the list grows, since only the
    // unique_ptr moves, and ends with the entry.
    return clouds.back().get();
}

int CDetectCylinder::FitAndRefineCylinder(const Cloud& cloud, const float* axis, float* base, float* top, float* radius)
{
    // The positions in one block, lent to a cloud that does not own them.
    std::vector<CORVAPoint> positions;
    // All positions are in place before the loop below takes their addresses; adding one later
    // could move the block and leave the object with dangling pointers.
    positions.reserve(cloud.m_vPoints.size());
    for (const CylDetPoint* p : cloud.m_vPoints)
        positions.emplace_back(p->x, p->y, p->z);
    CObjPointCloud object(0, 0);
    object.m_vPoints.reserve(positions.size());
    for (CORVAPoint& p : positions)
        object.AddPoint(&p);
    object.ComputeBoundingBox();
    // Results go into locals first, so base, top and radius keep their old values unless both the
    // fit and the refinement succeed.
    float b[3], t[3], r = 0.0f;
    if (m_FitCylinder.FitCylinderToObject(object, axis, b, t, &r) != 0)
        return 1;
    if (m_FitCylinder.RefineCylinder(object, b, t, &r) != 0)
        return 1;
    std::copy(b, b + 3, base);
    std::copy(t, t + 3, top);
    *radius = r;
    return 0;
}

int CDetectCylinder::FitCylinderObject(CObjPointCloud& region, CObjCylinder& cylinder)
{
    float b[3], t[3], r = 0.0f;
    // A nonzero code from the fit is passed on unchanged, and the cylinder is left as it was.
    const int rc = m_FitCylinder.FitCylinder(region, b, t, &r);
    if (rc != 0)
        return rc;
    cylinder.SetBaseCenter(b[0], b[1], b[2]);
    cylinder.SetTopCenter(t[0], t[1], t[2]);
    cylinder.SetRadius(r);
    cylinder.ComputeBoundingBox();
    return 0;
}

// Runs one peak from its curvature band to finished cylinders. All states must be 1 on entry: a
// leftover 2 would let TakeRegion run into records outside the band, and a leftover 3 would block
// growth. Results and status text go into out alone, so the caller decides when they reach the
// view and the document. With report set, the status bar is updated at once.
template <class State>
void CDetectCylinder::AnalysePeak(const Cloud& records, State&& state, int k, int K, float peak, float lower,
                                  float upper, float d, bool report, PeakOutcome& out)
{
    const auto log = [this](const char* format, auto... args) {
        if (m_pMonitor)
            m_pMonitor->LogFormat(format, args...);
    };
    Cloud band(false), region(false), greatCircle(false), grown(false);
    TakeBand(records.m_vPoints, band.m_vPoints, lower, upper, state);
    band.ComputeBoundingBox();
    log("\n");
    char text[128];
    std::snprintf(text, sizeof text, "Analyzing local maximum %d/%d at %f (%d points)\n", k, K, double(peak),
                  band.GetNumPoints());
    if (m_pMonitor)
        m_pMonitor->Log(text);
    out.status = text;
    out.status.pop_back();   // the status bar shows one line
    if (report)
        SetStatus(out.status);

    // Each counted region adds to regions and to at most one other counter, the one for the step
    // where it ended or for success.
    Statistics& stats = out.stats;
    int n = 0;
    // The band keeps its size; the loop ends when TakeRegion finds no seed. It must end, because
    // each call moves at least one record from state 2 to 3 and no step below sets a state back.
    while (band.GetNumPoints() >= MinRegionSize) {
        region.Clear();
        if (!TakeRegion(band.m_vPoints, region.m_vPoints, state))
            break;
        // Fragments are skipped without being counted or numbered in the log, but their records
        // stay taken.
        if (region.GetNumPoints() < MinRegionSize)
            continue;
        ++stats.regions;
        ++n;
        log("  Region %d (%d Points): ", n, region.GetNumPoints());
        float axis[3] = {0.0f, 0.0f, 1.0f};
        // At least 60 % of the kept normals must lie within 0.2 of the plane. For unit normals and
        // a plane through the origin, 0.2 is a tilt of about 11.5 degrees.
        if (GreatCircleFilter(region, greatCircle, 0.6f, 0.2f, axis) != 0) {
            log("Filtered by Great Circle\n");
            ++stats.greatCircle;
            continue;
        }
        log("GC to %d Points, ", greatCircle.GetNumPoints());
        float b[3], t[3], r = 0.0f;
        if (FitAndRefineCylinder(greatCircle, axis, b, t, &r) != 0) {
            log("1st fitting failed\n");
            ++stats.fit1;
            continue;
        }
        // The radius has to suit the curvature range of the peak. With lower = 0.5 and upper = 2,
        // radii from 0.125 to 1.5 are accepted. This discards fits that succeeded numerically but
        // describe a much flatter or tighter surface than the band.
        if (double(r) < 0.25 / double(upper) || double(r) > 0.75 / double(lower)) {
            log("Cylinder radius check failed\n");
            ++stats.radius;
            continue;
        }
        // Half width of the shell: three point distances, but at most 5 % of the radius. With d =
        // 0.01, a radius of 1 gives 0.03 and a radius of 0.4 gives 0.02.
        const float w = std::min(3.0f * d, 0.05f * r);
        if (greatCircle.GetNumPoints() == 0 || CountPointsInBand(greatCircle, b, t, r, w) < MinRegionSize) {
            log("Band check failed\n");
            ++stats.tolerance;
            continue;
        }
        if (ComputeRadialCoverage(greatCircle, b, t, r, 10.0f * d) < MinCoverage) {
            log("1st radial check failed\n");
            ++stats.radial1;
            continue;
        }
        // The growth shell is one point distance to either side, capped at 10 % of the radius; the
        // cap takes over for radii below 10 d.
        const float halfWidth = std::min(d, 0.1f * r);
        // Holds b, t and r by reference, so the growth has to finish before the second fit
        // overwrites them.
        const auto onSurface = [&](const CylDetPoint& p) {
            const float h = AxisDistance(p, b, t);
            return r - halfWidth < h && h < r + halfWidth;
        };
        grown.Clear();
        // Growth marks its records as taken even if the second fit or coverage check then fails,
        // so later regions of this peak cannot use them.
        TakeGrowth(greatCircle.m_vPoints, grown.m_vPoints, onSurface, state);
        log("Growed to %d Points, ", grown.GetNumPoints());
        // The axis of the first fit, brought to unit length, is the starting direction for the
        // second. An axis that cannot be normalised ends the region here.
        float v[3] = {t[0] - b[0], t[1] - b[1], t[2] - b[2]};
        if (m_pMathCore->Normalize(v[0], v[1], v[2]) != 0)
            continue;
        if (FitAndRefineCylinder(grown, v, b, t, &r) != 0) {
            log("2nd fitting failed\n");
            ++stats.fit2;
            continue;
        }
        if (ComputeRadialCoverage(grown, b, t, r, 10.0f * d) < MinCoverage) {
            log("2nd radial check failed\n");
            ++stats.radial2;
            continue;
        }
        log("fitting succeeded\n");
        ++stats.found;
        auto fitCloud = std::make_unique<CObjPointCloud>(0, 1);
        CopyToPointCloudObject(grown, *fitCloud);
        // Cloud and cylinder are added in the same pass, which keeps the two lists matched by
        // index.
        out.grown.push_back(std::move(fitCloud));
        auto cylinder = std::make_unique<CObjCylinder>(0);
        cylinder->SetBaseCenter(b[0], b[1], b[2]);
        cylinder->SetTopCenter(t[0], t[1], t[2]);
        cylinder->SetRadius(r);
        cylinder->ComputeBoundingBox();
        out.cylinders.push_back(std::move(cylinder));
    }
}

void CDetectCylinder::LogStatistics(const Statistics& s) const
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log("\nStatistics:\n");
    m_pMonitor->LogFormat("  # segmentations by region growing: %d\n", s.regions);
    m_pMonitor->LogFormat("  # segmentations deleted by gc-filter: %d\n", s.greatCircle);
    m_pMonitor->LogFormat("  # segmentations deleted by fit error1: %d\n", s.fit1);
    m_pMonitor->LogFormat("  # segmentations deleted by radius check: %d\n", s.radius);
    m_pMonitor->LogFormat("  # segmentations deleted by tolerance check: %d\n", s.tolerance);
    m_pMonitor->LogFormat("  # segmentations deleted by radial check1: %d\n", s.radial1);
    m_pMonitor->LogFormat("  # segmentations deleted by fit error2: %d\n", s.fit2);
    m_pMonitor->LogFormat("  # segmentations deleted by radial check2: %d\n", s.radial2);
    m_pMonitor->LogFormat("  # succesfull fittings: %d\n", s.found);
}

// Appends its results to both lists: for each peak first the band cloud, then one cloud per
// cylinder found, with the cylinders in the same order. Unusable a or d is no error; there are
// then no peaks, the lists stay as they are and the statistics are all zero.
CDetectCylinder::Statistics CDetectCylinder::DetectCylindersInCloud(
    CObjPointCloud& cloud, float a, float d, std::vector<std::unique_ptr<CObjCylinder>>& cylinders,
    std::vector<std::unique_ptr<CObjPointCloud>>& clouds)
{
    orvena::platform::WaitCursor wait;
    const auto log = [this](const char* format, auto... args) {
        if (m_pMonitor)
            m_pMonitor->LogFormat(format, args...);
    };
    if (m_pMonitor)
        m_pMonitor->Log("*** Automated Cylinder detection. ***\n\n");
    SetStatus("Automated cylinder detection");
    log("Cloud %s, %d points, avgptdist: %f\n", cloud.GetDisplayName().c_str(), cloud.GetNumPoints(), double(d));
    log("SearchRadFac: %.3f\n", double(a / d));

    CORVAView* view = orvena::document::ActiveViewOf(*this);
    const int visible = cloud.GetVisible();
    // The source is hidden while its thinned copy is shown. A source that was already hidden gets
    // no preview.
    if (visible && view) {
        cloud.SetVisible(0);
        CObjPointCloud preview(0, 1);
        CORVAEditFunc().ThinPointCloud(cloud, preview, 3);
        view->AddTemporaryPointCloud(preview, 1, kPreviewPalette);
        view->RedrawNow();
    }
    // The view and the source's visibility come back on every way out.
    struct Restore {
        CObjPointCloud& cloud;
        int visible;
        CORVAView* view;
        ~Restore()
        {
            cloud.SetVisible(visible);
            if (view)
                view->ClearTemporaryClouds();
        }
    } restore{cloud, visible, view};

    Statistics stats;
    ScopedStopwatch watch(m_pMonitor, "\n*** Automated Cylinder Detection");
    Cloud records(true);
    CFloatHistogram histogram;
    std::vector<float> peaks, lows, highs;
    const bool usable = std::isfinite(a) && a > 0.0f && std::isfinite(d) && d > 0.0f;
    if (usable) {
        BuildWorkingCloud(cloud, records, a);
        if (ComputeCurvatureHistogram(records, histogram, a, d) == 0)
            histogram.FindPeakIntervals(peaks, lows, highs, PeakNeighbourhood);
    }
    const int K = static_cast<int>(peaks.size());
    // The peaks side by side where there are two or more and threads to
    // spare (as many as a forced loop thread count allows), each on a
    // detector of its own whose monitors keep their lines; their results
    // reach the lists, the view and the log in peak order. The peaks are
    // long tasks of their own, not a loop's: they run beside each other on a
    // busy machine too.
    const int forced = orvena::objects::GetMeshLoopThreadOverride();
    const int workers =
        K >= 2 && orvena::core::CanRunBeside() ? std::min(K, forced > 0 ? forced : omp_get_max_threads()) : 1;
    // Both vectors have their final size before any thread starts, so each task writes to its own
    // entry without a lock and no entry moves.
    std::vector<PeakOutcome> outcomes(static_cast<size_t>(K));
    std::vector<std::vector<std::pair<CORVAMonitor*, std::vector<std::string>>>> kept(static_cast<size_t>(K));
    // The numbers let a worker look up a record's state in its own array. They are written before
    // the threads start and only read afterwards.
    if (workers > 1)
        for (size_t i = 0; i < records.m_vPoints.size(); ++i)
            records.m_vPoints[i]->index = static_cast<uint32_t>(i);
    // One peak after the other, and the first peak (the flattest band, most
    // often the largest) beside the others, keep their states in the
    // records' own field; the others apart by record index, which costs a
    // read more per neighbour.
    const auto analyse = [&](CDetectCylinder& detector, int k) {
        const size_t i = static_cast<size_t>(k - 1);
        if (workers == 1 || k == 1) {
            // Clears what the previous peak left behind. With several workers only peak 1 comes
            // here, so no other thread touches the records' state field.
            for (CylDetPoint* p : records.m_vPoints)
                p->state = 1;
            detector.AnalysePeak(records, OwnState, k, K, peaks[i], lows[i], highs[i], d, workers == 1, outcomes[i]);
            return;
        }
        // One byte per record, all starting at 1. Several peaks can thus hold different states for
        // the same record at the same time.
        std::vector<int8_t> states(records.m_vPoints.size(), int8_t(1));
        const auto apart = [&states](const CylDetPoint* p) -> int8_t& { return states[p->index]; };
        detector.AnalysePeak(records, apart, k, K, peaks[i], lows[i], highs[i], d, false, outcomes[i]);
    };
    const auto band = [&](int k) {
        const size_t i = static_cast<size_t>(k - 1);
        outcomes[i].band = BandCloud(records.m_vPoints, lows[i], highs[i], k);
    };
    if (workers == 1) {
        for (int k = 1; k <= K; ++k) {
            analyse(*this, k);
            band(k);
        }
    } else {
        // Hands out task numbers, each to exactly one thread. With K = 3, tasks 1 to 3 analyse the
        // peaks and 4 to 6 copy bands 1 to 3.
        std::atomic<int> next{1};
        CORVAMonitor* const monitors[4] = {m_pMonitor, m_FitCylinder.m_pMonitor, m_PointCloudFunc.m_pMonitor,
                                           m_PointCloudFunc.m_FitPlane.m_pMonitor};
        bool logging[4];
        for (int m = 0; m < 4; ++m)
            logging[m] = !monitors[m] || monitors[m]->m_bLogging;
        // Tasks 1 .. K analyse the peaks, K + 1 .. 2 K copy their bands.
        const auto work = [&] {
            for (int task = next.fetch_add(1); task <= 2 * K; task = next.fetch_add(1)) {
                if (task > K) {
                    // May run while another thread still analyses the same peak: this writes only
                    // the band member of the outcome, which AnalysePeak does not touch.
                    band(task - K);
                    continue;
                }
                const int k = task;
                // One keeping monitor for each monitor the steps write to.
                std::vector<std::pair<CORVAMonitor*, std::unique_ptr<CORVAMonitor>>> keeping;
                CORVAMonitor* own[4] = {};
                for (int m = 0; m < 4; ++m) {
                    if (!monitors[m])
                        continue;
                    // Steps that share a monitor must also share the keeping one, or their lines
                    // would be split up and lose their order when they are replayed.
                    const auto same = std::find_if(keeping.begin(), keeping.end(),
                                                   [&](const auto& e) { return e.first == monitors[m]; });
                    if (same != keeping.end()) {
                        own[m] = same->second.get();
                        continue;
                    }
                    auto monitor = std::make_unique<CORVAMonitor>(std::vector<std::filesystem::path>{});
                    monitor->m_bLogging = logging[m];
                    monitor->KeepLines(true);
                    own[m] = monitor.get();
                    keeping.emplace_back(monitors[m], std::move(monitor));
                }
                CDetectCylinder detector;
                // The base assignment comes first, so that the monitors set after it are the ones
                // that stay; a worker then does not write to the shared monitors.
                detector.CORVABase::operator=(*this);
                detector.m_pMonitor = own[0];
                detector.m_FitCylinder.m_pMonitor = own[1];
                detector.m_PointCloudFunc.m_pMonitor = own[2];
                detector.m_PointCloudFunc.m_FitPlane.m_pMonitor = own[3];
                analyse(detector, k);
                for (auto& [original, monitor] : keeping)
                    kept[static_cast<size_t>(k - 1)].emplace_back(original, monitor->TakeKeptLines());
            }
        };
        std::vector<std::unique_ptr<orvena::core::BesideThread>> beside;
        // Starts at 1 because the calling thread is a worker too and takes tasks from the same
        // counter.
        for (int w = 1; w < workers; ++w)
            beside.push_back(std::make_unique<orvena::core::BesideThread>(nullptr, work));
        work();
        // All threads must be joined before the outcomes are read and before this block ends,
        // since the work uses its local variables.
        for (std::unique_ptr<orvena::core::BesideThread>& thread : beside)
            thread->Join();
    }
    // Merging in peak order gives the same object order and numbering however the threads shared
    // the work.
    for (int k = 1; k <= K; ++k) {
        PeakOutcome& outcome = outcomes[static_cast<size_t>(k - 1)];
        for (auto& [monitor, lines] : kept[static_cast<size_t>(k - 1)])
            for (const std::string& line : lines)
                monitor->Log(line);
        if (workers > 1)
            SetStatus(outcome.status);
        clouds.push_back(std::move(outcome.band));
        for (size_t c = 0; c < outcome.cylinders.size(); ++c) {
            CObjPointCloud* fitCloud = outcome.grown[c].get();
            // stats.found still counts the earlier peaks only, because this peak's total is added
            // further down. After a peak with two cylinders, the next peak's first cloud is number
            // 2 + 0 + 1 = 3.
            fitCloud->SetStatus(Numbered("FitCloud", stats.found + static_cast<int>(c) + 1));
            clouds.push_back(std::move(outcome.grown[c]));
            // These clouds show progress only; Restore clears them from the view when the function
            // ends.
            if (view) {
                view->AddTemporaryPointCloud(*fitCloud, 1, kRegionPalette);
                view->RedrawNow();
            }
            cylinders.push_back(std::move(outcome.cylinders[c]));
        }
        const Statistics& s = outcome.stats;
        stats.regions += s.regions;
        stats.greatCircle += s.greatCircle;
        stats.fit1 += s.fit1;
        stats.radius += s.radius;
        stats.tolerance += s.tolerance;
        stats.radial1 += s.radial1;
        stats.fit2 += s.fit2;
        stats.radial2 += s.radial2;
        stats.found += s.found;
    }
    LogStatistics(stats);
    watch.Stop();
    SetStatus("Ready");
    return stats;
}

void CDetectCylinder::DetectCylinders(const std::vector<CORVAObject*>& selection)
{
    CFitDetectCylinderDlg dialog;
    dialog.m_fSearchRadiusFactor = DefaultRadiusFactor;
    // Cancelling returns before the undo step is opened, so it leaves no empty step behind.
    if (!dialog.DoModal())
        return;
    const float f = dialog.m_fSearchRadiusFactor;
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Detect Cylinder");
    orvena::platform::WaitCursor wait;
    CObjPointCloud temporary(0, 1);
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        auto* pointCloud = dynamic_cast<CObjPointCloud*>(object);
        CObjPointCloud* work = pointCloud;
        if (!work) {
            const auto* records = dynamic_cast<const CObjPtCloud*>(object);
            if (!records)
                continue;
            // The temporary cloud serves every converted object in turn. Points, grids and both
            // stored spacings must go, or the next object would be searched with values computed
            // for the previous one.
            for (CORVAPoint* p : temporary.m_vPoints)
                delete p;
            temporary.RemoveAllPoints();
            temporary.DeleteGrids();
            temporary.m_fAvgPointDistance = -1.0f;
            temporary.m_fSpacingEstimate = -1.0f;
            CORVAEditFunc().ConvertPtCloudToPointCloud(*records, temporary);
            // DetectCylindersInCloud shows its preview only for a visible cloud, so the temporary
            // one takes over the setting of its source.
            temporary.SetVisible(object->GetVisible());
            work = &temporary;
        }
        // The search radius scales with the point spacing, so one dialog factor suits coarse and
        // fine clouds: a spacing of 0.02 and a factor of 3 give a radius of 0.06.
        const float d = work->GetAveragePointDistance();
        std::vector<std::unique_ptr<CObjCylinder>> cylinders;
        std::vector<std::unique_ptr<CObjPointCloud>> clouds;
        DetectCylindersInCloud(*work, d * f, d, cylinders, clouds);
        // Without a document the results have nowhere to go, and the two lists delete them at the
        // end of the pass.
        if (!m_pDoc)
            continue;
        int i = 0;
        for (std::unique_ptr<CObjCylinder>& cylinder : cylinders) {
            CObjCylinder* added = cylinder.release();
            m_pDoc->AddObject(object, added, 1);
            added->SetStatus(Numbered("Detected cylinder", ++i));
            added->SetColor(kCylinderColour);
        }
        for (std::unique_ptr<CObjPointCloud>& result : clouds) {
            // Read here because the conversion below frees the result before the status is set on
            // the added object.
            const std::string status = result->GetStatus();
            CORVAObject* added = nullptr;
            // Result clouds are added in the same kind as the source, so a converted source gets
            // its results converted back.
            if (pointCloud) {
                added = result.release();
            } else {
                auto converted = std::make_unique<CObjPtCloud>();
                CORVAEditFunc().ConvertPointCloudToPtCloud(*result, *converted);
                result.reset();
                added = converted.release();
            }
            m_pDoc->AddObject(object, added, 1);
            added->SetStatus(status);
            // Result clouds start hidden.
            added->SetVisible(0);
        }
    }
}
