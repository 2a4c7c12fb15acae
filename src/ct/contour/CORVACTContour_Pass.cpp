// The contour pass: smoothed normals, the vertices sorted by height, batches
// of vertices served by one position of the slice window, and the parallel
// vertex loop that samples each search line and moves the vertex to the edge.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "ct/contour/CORVACTContour.h"
#include "ct/contour/ContourLog.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

// Stored in exceptionStatus when a vertex throws; 0 there means that no vertex has failed.
constexpr int ExceptionStatus = 3;
// A thread adds to the shared count of begun vertices once per this many, and the rest at the end
// of the batch.
constexpr int kProgressStep = 64;
// The vertex whose profile the serial variant shows and logs in full.
constexpr int VerboseVertex = 12682;

// A vector of length zero stays zero, since dividing by its length would fill it with NaN.
void NormalizeInPlace(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int c = 0; c < 3; ++c)
            v[c] /= length;
}

// The outcome of one vertex's work.
struct VertexResult {
    // Stays -1 when the loop skips the vertex after a failure, which keeps it out of the sample
    // histogram.
    int samples = -1;   // profile samples after merging; -1: not treated
    // Keeps 1 under the local threshold method and for profiles of fewer than two samples, so
    // neither enters the code counts.
    int code = 1;       // max-gradient code; 1: not counted
    // Set only when the gradient search succeeds; -1 is filtered out before the segment histogram.
    int segmentSize = -1;
    bool moved = false;
    float t = 0.0f;   // max gradient: arc length from the first sample
    float position[3] = {0.0f, 0.0f, 0.0f};
};

// Scratch lists of one thread, kept over its vertices.
struct ProfileScratch {
    // Three floats per sample, so sample q starts at index 3 * q; values holds one float per
    // sample.
    std::vector<float> points;
    std::vector<float> values;
    std::vector<float> positions;
    std::vector<float> slopes;
};

// Restores the vertex vector into the mesh however the smoothing ends.
class PointsOnLoan {
public:
    // Swapping exchanges the buffers without copying a vertex, and pointers to the elements stay
    // valid. While the loan lasts the owner holds what the borrower held before, so nothing may
    // read the owner's vertices until the destructor has swapped them back.
    PointsOnLoan(std::vector<CORVAPt>& owner, std::vector<CORVAPt>& borrower) : m_owner(owner), m_borrower(borrower)
    {
        m_owner.swap(m_borrower);
    }
    ~PointsOnLoan() { m_owner.swap(m_borrower); }
    // A copy would swap a second time on destruction and undo the return of the vertices.
    PointsOnLoan(const PointsOnLoan&) = delete;
    PointsOnLoan& operator=(const PointsOnLoan&) = delete;

private:
    std::vector<CORVAPt>& m_owner;
    std::vector<CORVAPt>& m_borrower;
};

// Counts how often each value occurs and logs a line for each value from 0 to the largest, empty
// ones included: {2, 0, 2} gives 1, 0, 2. The values serve as indices, so they must not be
// negative; the callers drop the -1 entries first.
void LogHistogram(CORVAMonitor* monitor, const std::vector<int>& counts, const char* format)
{
    // max_element returns the end iterator for an empty list, which must not be dereferenced.
    if (counts.empty())
        return;
    const int largest = *std::max_element(counts.begin(), counts.end());
    std::vector<int> buckets(size_t(largest) + 1, 0);
    for (int c : counts)
        ++buckets[size_t(c)];
    for (int b = 0; b <= largest; ++b)
        ContourLog(monitor, format, b, buckets[size_t(b)]);
}

// The profile statistics both passes log at their end.
void LogProfileStatistics(CORVAMonitor* monitor, const std::vector<int>& sampleCounts,
                          const std::vector<int>& segmentSizes, long long removedTotal, int n)
{
    LogHistogram(monitor, sampleCounts, "%d intersection points: %d mesh points\n");
    if (!sampleCounts.empty())
        LogHistogram(monitor, segmentSizes, "%d segmented points: %d mesh points\n");
    if (n > 0)
        ContourLog(monitor, "deleting close neighbors on average: %.2f\n", double(removedTotal) / double(n));
}

// A function-local static is built on first use, so the slot does not depend on the order in which
// globals are set up. All contour objects share it.
CORVACTContour::VertexFault& VertexFaultSlot()
{
    static CORVACTContour::VertexFault fault;
    return fault;
}

}   // namespace

// CalculateContour copies the slot before its vertex loop, so a new fault takes effect with the
// next pass. The serial variant does not consult it.
void CORVACTContour::SetVertexFaultForTests(VertexFault fault) { VertexFaultSlot() = std::move(fault); }

// Shared exit of success and failure: it releases the file and the volume, sets progress back to 0
// and hands the code through, so that callers can write return Finish(-1).
int CORVACTContour::Finish(int code)
{
    CloseFile();
    m_Volume = CORVACTVolume();
    m_nFirst = 0;
    if (m_pApp)
        m_pApp->SetProgress(0);
    return code;
}

// The vertices have moved, so whatever was derived from their old positions is recomputed or
// dropped here. It runs only after the last vertex, because a later move would make these values
// stale again.
int CORVACTContour::FinishPass(CObjTriMesh& output)
{
    Finish(0);
    output.ComputeBoundingBox();
    output.DeleteMeshGrid();
    output.m_fAverageEdgeLength = -1.0f;
    output.EnsureMeshEdges();
    output.UpdateNormals(false);
    return 0;
}

// Works in two rounds: each vertex first gets the normalized sum of the normals of its triangles,
// then the normalized sum of its own such normal and those of the vertices within radius. The
// result has three floats per vertex, indexed by vertex number and not by the z order.
void CORVACTContour::SmoothNormals(CObjTriMesh& mesh, float radius, std::vector<float>& normals)
{
    const int nPoints = mesh.GetNumPoints();
    std::vector<float> sums(3 * size_t(nPoints), 0.0f);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float normal[3];
        mesh.ComputeTriangleNormalAt(t, normal);
        const CORVAMeshTri& tri = mesh.m_vTriangles[size_t(t)];
        for (int corner = 0; corner < 3; ++corner)
            for (int c = 0; c < 3; ++c)
                sums[3 * size_t(tri.Corner(corner)) + c] += normal[c];
    }
    for (int v = 0; v < nPoints; ++v)
        NormalizeInPlace(&sums[3 * size_t(v)]);
    // Read before the loan below, while the mesh still holds its vertices.
    const float e = mesh.GetAverageEdgeLength();

    normals.assign(3 * size_t(nPoints), 0.0f);
    CObjPtCloud cloud;
    // Lends the vertices to the cloud so that its grid can search them without a copy. Declared
    // after the cloud, the loan is destroyed first and returns the vertices before the cloud goes.
    PointsOnLoan loan(mesh.m_vPoints, cloud.m_vPoints);
    cloud.ComputeBoundingBox();
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * e);
    const CORVAPt* base = cloud.m_vPoints.data();
    // An exception must not leave an OpenMP region, so a thread notes the failure here and the
    // function throws after the region.
    std::atomic<bool> failed{false};
#pragma omp parallel if (nPoints > 2000)
    {
        std::vector<CORVAPt*> near;
#pragma omp for schedule(static)
        // An OpenMP loop cannot be left with break, so after a failure the remaining turns are
        // skipped one by one. The threads only read sums and each writes its own vertex's normal,
        // so no lock is needed.
        for (int v = 0; v < nPoints; ++v) {
            if (failed.load(std::memory_order_relaxed))
                continue;
            try {
                float* out = &normals[3 * size_t(v)];
                for (int c = 0; c < 3; ++c)
                    out[c] = sums[3 * size_t(v) + c];
                // Without a grid the vertex simply keeps the normal from its own triangles.
                if (grid) {
                    near.clear();
                    const CORVAPt& p = base[v];
                    float x = 0.0f, y = 0.0f, z = 0.0f;
                    p.GetCoords(x, y, z);
                    grid->GetPointsInRadius(x, y, z, near, radius);
                    for (const CORVAPt* q : near) {
                        // The grid returns pointers into the lent vector, so the distance from its
                        // first element is the vertex number.
                        const size_t w = size_t(q - base);
                        // The vertex's own normal is already in out and would otherwise count
                        // twice.
                        if (w == size_t(v))
                            continue;
                        // Adds the first-round normals, never smoothed ones, so the result does
                        // not depend on which vertex is done first.
                        for (int c = 0; c < 3; ++c)
                            out[c] += sums[3 * w + c];
                    }
                }
                // For example (0, 0, 1) and (1, 0, 0) sum to (1, 0, 1) and become about (0.71, 0,
                // 0.71).
                NormalizeInPlace(out);
            } catch (...) {
                failed = true;
            }
        }
    }
    // Any exception from the loop surfaces as bad_alloc, whatever its type was; unwinding still
    // returns the vertices to the mesh.
    if (failed)
        throw std::bad_alloc();
}

namespace {

// The work on one vertex: the search line through it along its smoothed
// normal, the profile, and the edge by the chosen method.
template <class Owner>
void WorkVertex(Owner& self, int method, float maxGrey, const CORVAPt& vertex, const float* normal,
                ProfileScratch& scratch, int& removed, VertexResult& result)
{
    // Reads only this vertex and its normal and writes only to scratch and result, which lets
    // threads work on different vertices at once. The caller moves the vertex.
    float P[3];
    vertex.GetCoords(P[0], P[1], P[2]);
    const float L = self.m_fLineHalfLength;
    // The line starts half its length behind the vertex: with P = (5, 5, 10), normal (0, 0, 1) and
    // L = 2 it starts at (5, 5, 8), and the vertex lies at arc length 2.
    const float S[3] = {P[0] - L * normal[0], P[1] - L * normal[1], P[2] - L * normal[2]};
    scratch.points.clear();
    scratch.values.clear();
    self.SampleLine(S, normal, scratch.points, scratch.values);
    // Scales by the largest grey value of the data type: with one byte per value, 51 / 255 becomes
    // 0.2.
    for (float& v : scratch.values)
        v /= maxGrey;
    // Merging shortens both lists, so the sample count may only be taken afterwards.
    removed = self.MergeCloseSamples(scratch.points, scratch.values);
    const int n = static_cast<int>(scratch.values.size());
    result.samples = n;
    // No slope can be formed from fewer than two samples. The count is already stored and still
    // reaches the statistics, while the vertex stays where it is.
    if (n < 2)
        return;
    // Finds the sample nearest to the vertex, from which the edge searches start. Squared
    // distances are enough for comparing, and on a tie the earlier sample wins.
    int a = 0;
    float best = 0.0f;
    for (int q = 0; q < n; ++q) {
        const float* Q = &scratch.points[3 * size_t(q)];
        const float dx = Q[0] - P[0], dy = Q[1] - P[1], dz = Q[2] - P[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (q == 0 || d2 < best) {
            best = d2;
            a = q;
        }
    }
    self.GetProfileSlopes(scratch.points, scratch.values, scratch.positions, scratch.slopes);
    if (method == CORVACTContour::MethodLocalThreshold) {
        if (self.FindLocalThreshold(scratch.points, scratch.values, a, result.position) != 0)
            return;
    } else {
        float t = 0.0f;
        int segmentSize = 0;
        // The code is stored before the test so that failed searches are counted by their reason.
        result.code = self.FindMaxGradient(scratch.positions, scratch.slopes, a, t, segmentSize);
        if (result.code != CORVACTContour::GradientOk)
            return;
        result.segmentSize = segmentSize;
        result.t = t;
        // t counts from the first sample, not from S: with the first sample at (5, 5, 8), normal
        // (0, 0, 1) and t = 2.5 the edge lies at (5, 5, 10.5).
        for (int c = 0; c < 3; ++c)
            result.position[c] = scratch.points[size_t(c)] + t * normal[c];
    }
    result.moved = true;
}

}   // namespace

// Readies everything both passes share: header, lengths scaled by the pixel size, output mesh,
// normals, z order and slice window. It returns 0 when the vertex loop may start; each failure
// goes through Finish, so the caller only has to return.
int CORVACTContour::PreparePass(CObjTriMesh& input, int method, float normalRadiusFactor, float lineHalfLengthFactor,
                                float minDistanceFactor, float s1, float s2, float s3, float calibration,
                                float bufferMB, const std::string& path, CObjTriMesh& output, bool parallel,
                                PassSetUp& setUp)
{
    CORVAMonitor* monitor = m_pMonitor;
    ContourLog(monitor, method == MethodLocalThreshold ? "Method = local threshold\n" : "Method = max gradient\n");
    ContourLog(monitor, "Normal radius factor = %.2f\n", normalRadiusFactor);
    ContourLog(monitor, "Line half length factor = %.2f\n", lineHalfLengthFactor);
    ContourLog(monitor, "Min dist line points factor = %.2f\n", minDistanceFactor);
    ContourLog(monitor, "Threshold1 = %.2f\n", s1);
    ContourLog(monitor, "Threshold2 = %.2f\n", s2);
    ContourLog(monitor, "Threshold3 = %.2f\n", s3);
    ContourLog(monitor, "Calibration = %.2f\n", calibration);
    ContourLog(monitor, "Max buffer size = %.2f MB\n", bufferMB);

    if (ReadHeader(path) != 0)
        return Finish(-1);
    if (parallel) {
        float bx0 = 0, bx1 = 0, by0 = 0, by1 = 0, bz0 = 0, bz1 = 0;
        input.GetBoundingBox(bx0, bx1, by0, by1, bz0, bz1);
        // The boxes miss each other if they are apart on a single axis: a mesh from z = 60 to 80
        // fails against a volume ending at 50. Boxes that just touch pass. The output mesh is
        // still untouched at this point.
        if (bx0 > m_fXMax || m_fXMin > bx1 || by0 > m_fYMax || m_fYMin > by1 || bz0 > m_fZMax || m_fZMin > bz1)
            return Finish(-1);
    }
    // One byte per value gives 255, two give 65535.
    setUp.maxGrey = float(std::pow(256.0, double(m_nBytesPerValue)) - 1.0);
    const float p = m_fPixelSize;
    const float d = m_fSliceDistance;
    m_fLineHalfLength = p * lineHalfLengthFactor;
    m_fCalibration = calibration;
    const float radius = p * normalRadiusFactor;
    const int B = GetBufferSlices(bufferMB);
    ContourLog(monitor, "numVolSlices = %d\n", B);
    // The number of slices a search line can reach to either side of its vertex: a half length of
    // 2.1 at a slice distance of 0.5 gives 5.
    setUp.depth = int(std::ceil(m_fLineHalfLength / d));
    ContourLog(monitor, "depth = %d\n", setUp.depth);
    // A window smaller than the volume must exceed the reach of one line in both directions, or it
    // could not advance usefully: with depth 4, nine slices are refused and ten accepted. A window
    // that holds the whole volume needs no such margin.
    if (B < m_nNumSlices && B <= 2 * setUp.depth + 1)
        return Finish(-1);
    // The pass moves the vertices of output in place; input changes only when the caller passes
    // the same mesh for both.
    if (&output != &input)
        output = input;
    m_fMinPointDistance = p * minDistanceFactor;
    m_fS1 = s1;
    m_fS2 = s2;
    m_fS3 = s3;

    // Only the parallel pass logs the times of its steps.
    CORVAMonitor* timer = parallel ? monitor : nullptr;
    {
        ScopedStopwatch watch(timer, "Smoothing normals");
        SmoothNormals(output, radius, setUp.normals);
    }
    const int n = output.GetNumPoints();
    setUp.order.assign(static_cast<size_t>(n), 0);
    {
        ScopedStopwatch watch(timer, "Z-sorting " + std::to_string(n) + " vertices");
        // Sorts vertex numbers and leaves the mesh alone, because the triangles refer to vertices
        // by number. Equal heights fall back to the number, which makes the order unique although
        // std::sort is not stable.
        std::iota(setUp.order.begin(), setUp.order.end(), 0);
        const std::vector<CORVAPt>& pts = output.m_vPoints;
        std::sort(setUp.order.begin(), setUp.order.end(), [&pts](int a, int b) {
            float ax = 0, ay = 0, az = 0, bxx = 0, byy = 0, bzz = 0;
            pts[size_t(a)].GetCoords(ax, ay, az);
            pts[size_t(b)].GetCoords(bxx, byy, bzz);
            return az < bzz || (az == bzz && a < b);
        });
    }
    // With 0 the passes' window test would take the window as already standing at the first slice.
    m_nFirst = -1;
    if (AllocateWindow(B, setUp.depth) != 0)
        return Finish(-1);
    return 0;
}

// Walks the vertices by height and gathers them until one comes too near an end of the slice
// window; the gathered batch then runs in parallel and the window moves on. Returns 0 on success
// and -1 if set-up or a window move fails, and throws the int 1 if a vertex threw.
int CORVACTContour::CalculateContour(CObjTriMesh& input, int method, float normalRadiusFactor,
                                     float lineHalfLengthFactor, float minDistanceFactor, float s1, float s2, float s3,
                                     float calibration, float bufferMB, const std::string& path, CObjTriMesh& output)
{
    CORVAMonitor* monitor = m_pMonitor;
    PassSetUp setUp;
    if (PreparePass(input, method, normalRadiusFactor, lineHalfLengthFactor, minDistanceFactor, s1, s2, s3, calibration,
                    bufferMB, path, output, true, setUp) != 0)
        return -1;
    const float maxGrey = setUp.maxGrey;
    const float d = m_fSliceDistance;
    const int depth = setUp.depth;
    const std::vector<float>& normals = setUp.normals;
    const std::vector<int>& order = setUp.order;
    const int n = output.GetNumPoints();

    // Indexed by place in the z order, not by vertex number.
    std::vector<VertexResult> results(static_cast<size_t>(n));
    std::atomic<long long> removedTotal{0};
    std::atomic<int> begun{0};
    int exceptionStatus = 0;
    int lastPermille = -1;
    // Rounds down to the slice below: z = 12.6 with the volume starting at 10 and a distance of
    // 0.5 gives slice 5. It is asked only about entries not yet worked, so their heights are still
    // the sorted ones.
    auto sliceOf = [&](int entry) {
        float x = 0, y = 0, z = 0;
        output.m_vPoints[size_t(order[size_t(entry)])].GetCoords(x, y, z);
        return int((z - m_fZMin) / d);
    };
    m_dVertexLoopSeconds = 0.0;
    const VertexFault fault = VertexFaultSlot();
    auto runBatch = [&](int from, int to) {
        const double batchStart = omp_get_wtime();
#pragma omp parallel if (to - from > 256)
        {
            ProfileScratch scratch;
            const bool master = omp_get_thread_num() == 0;
            long long removedHere = 0;
            int begunHere = 0;
            // Vertices cost unequally (a line may stop after a few samples);
            // small dynamic chunks keep the threads busy. Each vertex writes
            // only its own result, so the mesh is the same for any schedule.
#pragma omp for schedule(dynamic, 64)
            for (int entry = from; entry < to; ++entry) {
                int status = 0;
#pragma omp atomic read
                status = exceptionStatus;
                if (status != 0)
                    continue;
                // The shared count of begun vertices moves in steps of
                // kProgressStep per thread, so that threads rarely meet on it.
                int started = 0;
                // A thread that begins 100 vertices adds 64 here and the other 36 after its loop.
                if (++begunHere == kProgressStep) {
                    started = begun.fetch_add(kProgressStep, std::memory_order_relaxed) + kProgressStep;
                    begunHere = 0;
                }
                // Only the master thread reports, so the application is not called from several
                // threads. The long long factor keeps the product from overflowing int: 640 of
                // 10000 begun gives 64 permille.
                if (master && started > 0 && started * 1000LL / n != lastPermille) {
#pragma omp critical(ctcontour_pass)
                    {
                        lastPermille = int(started * 1000LL / n);
                        if (m_pApp)
                            m_pApp->SetProgress(lastPermille);
                    }
                }
                try {
                    const int v = order[size_t(entry)];
                    if (fault)
                        fault(v);
                    CORVAPt& vertex = output.m_vPoints[size_t(v)];
                    int removed = 0;
                    VertexResult& result = results[size_t(entry)];
                    WorkVertex(*this, method, maxGrey, vertex, &normals[3 * size_t(v)], scratch, removed, result);
                    removedHere += removed;
                    // Writing to the shared mesh needs no lock: each entry names a different
                    // vertex, and no thread reads another's position, since the normals were
                    // finished beforehand.
                    if (result.moved) {
                        vertex.x = result.position[0];
                        vertex.y = result.position[1];
                        vertex.z = result.position[2];
                    }
                } catch (...) {
#pragma omp atomic write
                    exceptionStatus = ExceptionStatus;
#pragma omp flush
                }
            }
            removedTotal += removedHere;
            begun += begunHere;
        }
        // Sums the time of the batches alone, without the window moves between them.
        m_dVertexLoopSeconds += omp_get_wtime() - batchStart;
    };

    {
        ScopedStopwatch watch(monitor, "Processing all vertices");
        int O = 0;
        for (int k = 0; k < n; ++k) {
            const int s = sliceOf(k);
            // Lines reach depth slices up and down, so with slices 20 to 59 loaded and depth 4,
            // vertices in slices 24 to 54 stay in the batch. An end of the window that is also an
            // end of the volume sets no limit. The last vertex closes the batch in progress.
            const bool close = (m_nFirst != 0 && s < m_nFirst + depth) ||
                               (m_nLast != m_nNumSlices - 1 && s >= m_nLast - depth) || k == n - 1;
            if (!close)
                continue;
            const int sAtClose = s;
            if (k == n - 1)
                k = n;
            // At the first vertex nothing has been gathered yet, so only the window is placed.
            if (k > O) {
                ContourLog(monitor, "Processing points %d...%d\n", O, k - 1);
                runBatch(O, k);
                // The threads have joined by now, so a plain read is enough.
                if (exceptionStatus != 0) {
                    ContourLog(monitor, "exType = %d\n", exceptionStatus);
                    if (exceptionStatus == ExceptionStatus) {
                        watch.Cancel();
                        // The file and volume are released before the throw. Vertices moved up to
                        // then keep their new positions in output.
                        Finish(-1);
                        throw 1;
                    }
                }
            }
            if (k == n)
                break;
            O = k;
            // Moves only between batches, when no thread is sampling the window.
            if (MoveWindow(k, sAtClose) != 0) {
                watch.Cancel();
                return Finish(-1);
            }
        }
    }

    std::vector<int> sampleCounts;
    std::vector<int> segmentSizes;
    int codeCounts[5] = {0, 0, 0, 0, 0};   // 0, -1, -2, -3, -4
    int changed = 0;
    for (const VertexResult& r : results) {
        if (r.samples >= 0)
            sampleCounts.push_back(r.samples);
        if (r.segmentSize >= 0)
            segmentSizes.push_back(r.segmentSize);
        // Code -2 goes to slot 2; the initial 1 falls outside the range and is not counted.
        if (r.code <= 0 && r.code >= -4)
            ++codeCounts[-r.code];
        if (r.moved)
            ++changed;
    }
    LogProfileStatistics(monitor, sampleCounts, segmentSizes, removedTotal.load(), n);
    if (method != MethodLocalThreshold)
        ContourLog(monitor, "QR failed: %d, QR invalid: %d, segmentation error: %d, calibration error: %d, ok: %d\n",
                   codeCounts[1], codeCounts[2], codeCounts[3], codeCounts[4], codeCounts[0]);
    ContourLog(monitor, "%d/%d vertices changed, %d unchanged\n", changed, n, n - changed);

    return FinishPass(output);
}

// Does the same work on one thread and tests the window before each vertex instead of forming
// batches. Unlike the parallel pass it skips the bounding box check, logs neither step times nor
// code counts, and lets an exception from a vertex pass straight to the caller.
int CORVACTContour::CalculateContourSerial(CObjTriMesh& input, int method, float normalRadiusFactor,
                                           float lineHalfLengthFactor, float minDistanceFactor, float s1, float s2,
                                           float s3, float calibration, float bufferMB, const std::string& path,
                                           CObjTriMesh& output)
{
    CORVAMonitor* monitor = m_pMonitor;
    PassSetUp setUp;
    if (PreparePass(input, method, normalRadiusFactor, lineHalfLengthFactor, minDistanceFactor, s1, s2, s3, calibration,
                    bufferMB, path, output, false, setUp) != 0)
        return -1;
    const float maxGrey = setUp.maxGrey;
    const float d = m_fSliceDistance;
    const int depth = setUp.depth;
    const std::vector<float>& normals = setUp.normals;
    const std::vector<int>& order = setUp.order;
    const int n = output.GetNumPoints();

    ProfileScratch scratch;
    std::vector<int> sampleCounts;
    std::vector<int> segmentSizes;
    long long removedTotal = 0;
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        if (m_pApp)
            m_pApp->SetProgress(int(i * 1000LL / n));
        const int v = order[size_t(i)];
        CORVAPt& vertex = output.m_vPoints[size_t(v)];
        float x = 0, y = 0, z = 0;
        vertex.GetCoords(x, y, z);
        const int s = int((z - m_fZMin) / d);
        if ((m_nFirst != 0 && s < m_nFirst + depth) || (m_nLast != m_nNumSlices - 1 && s >= m_nLast - depth))
            if (MoveWindow(i, s) != 0)
                return Finish(-1);
        m_bVerbose = v == VerboseVertex ? 1 : 0;
        VertexResult result;
        int removed = 0;
        WorkVertex(*this, method, maxGrey, vertex, &normals[3 * size_t(v)], scratch, removed, result);
        removedTotal += removed;
        if (result.samples >= 0)
            sampleCounts.push_back(result.samples);
        if (result.segmentSize >= 0)
            segmentSizes.push_back(result.segmentSize);
        // Scratch still holds this vertex's profile, as the next turn of the loop overwrites it.
        if (m_bVerbose && result.samples >= 2) {
            // The profile as the vertex saw it, with its samples and the vertex marked.
            ShowGreyValueProfile(scratch.points, scratch.values);
            if (m_pView) {
                for (int q = 0; q < result.samples; ++q)
                    m_pView->AddMarkerPoint(&scratch.points[3 * size_t(q)], 3.0f, 0);
                // The coordinates read before the move, so the marker shows where the vertex was.
                const float here[3] = {x, y, z};
                m_pView->AddMarkerPoint(here, 4.0f, 2);
            }
            if (method != MethodLocalThreshold && result.moved) {
                const float L = m_fLineHalfLength;
                const float* N = &normals[3 * size_t(v)];
                // The three old pt figures are the start of the search line, half its length
                // behind the vertex.
                ContourLog(monitor, "old pt = %f  %f  %f, t = %f\n", x - L * N[0], y - L * N[1], z - L * N[2],
                           result.t);
                ContourLog(monitor, "new pt = %f  %f  %f\n", result.position[0], result.position[1],
                           result.position[2]);
            }
        }
        if (result.moved) {
            vertex.x = result.position[0];
            vertex.y = result.position[1];
            vertex.z = result.position[2];
            ++changed;
        }
    }
    m_bVerbose = 0;
    LogProfileStatistics(monitor, sampleCounts, segmentSizes, removedTotal, n);
    ContourLog(monitor, "%d/%d vertices changed, %d unchanged\n", changed, n, n - changed);
    return FinishPass(output);
}
