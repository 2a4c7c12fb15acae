// The run's side of the matching data: preparation of the objects, and the
// projections of every object's samples onto the others (point to tangent
// plane on clouds, nearest interior triangle point on meshes).

#include <algorithm>
#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVAMultiMatchingData.h"

namespace {

// Normal states of the run's store; the values are those the clouds' point
// tags carried for the same meaning.
constexpr uint8_t kNormalToEstimate = 7;
constexpr uint8_t kNormalValid = 8;
// Final for the run: a failed point keeps this state until Prepare refills the store, so later
// searches do not fit it again.
constexpr uint8_t kNormalFailed = 9;
// Marked while a search estimates it.
constexpr uint8_t kNormalEstimating = 10;
// Below this many samples a projection is searched on one thread: at the
// match tool's 500 the threads cost more than they save.
constexpr int kParallelMinSamples = 4096;
// A local plane needs this many neighbours (as the clouds' own estimate).
constexpr size_t kMinNeighbours = 5;

// q = Rᵀ·(p − t) with the record's transform, in double, rounded to float.
void ToObjectFrame(const CORVAQTrafo& T, const float* p, float* q)
{
    // The difference is taken in double, so large coordinates that nearly cancel lose no further
    // digits before the final rounding to float.
    const double d[3] = {p[0] - T.m_dTx, p[1] - T.m_dTy, p[2] - T.m_dTz};
    for (int k = 0; k < 3; ++k)
        q[k] = static_cast<float>(T.m_dR[3 * k] * d[0] + T.m_dR[3 * k + 1] * d[1] + T.m_dR[3 * k + 2] * d[2]);
}

// The same inverse rotation for a direction, which must not take part in the translation.
void TurnToObjectFrame(const CORVAQTrafo& T, const float* n, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(T.m_dR[3 * k] * n[0] + T.m_dR[3 * k + 1] * n[1] + T.m_dR[3 * k + 2] * n[2]);
}

// Inverse of ToObjectFrame: here index k walks along a row of the column-by-column matrix, there
// along a column.
void ToCommonFrame(const CORVAQTrafo& T, const float* q, float* p)
{
    const double t[3] = {T.m_dTx, T.m_dTy, T.m_dTz};
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<float>(T.m_dR[k] * q[0] + T.m_dR[k + 3] * q[1] + T.m_dR[k + 6] * q[2] + t[k]);
}

// The plane through the neighbours within the radius, as the cloud's own
// estimate makes it; the state it leaves.
uint8_t EstimateNormal(const CORVACloudGrid& grid, const CORVAPt& point, float radius, CCalcFitPlane& fit,
                       std::vector<CORVAPt*>& neighbours, float* normal)
{
    neighbours.clear();
    grid.GetPointsInRadius(point.x, point.y, point.z, neighbours, radius);
    float centre[3];
    // The count is tested first, so the fit does not run on fewer than five neighbours. The sign
    // of the normal does not matter to the callers, since projecting onto the plane gives the same
    // foot for n and -n.
    return neighbours.size() >= kMinNeighbours && fit.FitPlaneToPointList(neighbours, centre, normal) == 0
               ? kNormalValid
               : kNormalFailed;
}

float SquaredDistance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

}   // namespace

// SetObjects comes first because it replaces the records that the loop below fills. A null object
// keeps its initial record, so indices still match the caller's list; it has no sample and yields
// no pairs. SetSearchRadii and FindCorrespondences rely on the spacings, samples and grids set
// here.
void CORVAMultiMatchingData::Prepare(const std::vector<CORVAObject*>& objects, float normalFactor, int32_t sampleCount,
                                     int32_t minPairs, bool log)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    m_fNormalFactor = normalFactor;
    m_nMinPairs = std::max(minPairs, 3);
    m_bLog = log;
    SetObjects(objects);

    double sum[3] = {0.0, 0.0, 0.0};
    int counted = 0;
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        float box[6];
        object->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // Adds the middle of the bounding box along axis k. Objects weigh the same however many
        // points they have: x ranges 0 to 10 and 20 to 40 have middles 5 and 30 and give a centre
        // of 17.5.
        for (int k = 0; k < 3; ++k)
            sum[k] += (box[2 * k] + box[2 * k + 1]) / 2.0f;
        ++counted;
    }
    for (int k = 0; k < 3; ++k)
        m_fCentre[k] = counted ? static_cast<float>(sum[k] / counted) : 0.0f;

    const bool ownNormals = normalFactor < 0.0f;
    for (size_t k = 0; k < objects.size(); ++k) {
        OneMatchRecord& record = m_vRecords[k];
        CORVAObject* object = objects[k];
        if (!object)
            continue;
        // Only the low byte counts: 0x13F becomes 0x3F, which has bits 0 to 5 set and so holds all
        // six parameters.
        record.m_nLocks = static_cast<uint8_t>(object->m_nScanGridSize & 0xFF);
        const int label = static_cast<int>(k) + 1;
        if (object->GetKind() == kindPtCloud) {
            auto* cloud = static_cast<CObjPtCloud*>(object);
            record.m_fAvgPointDistance = cloud->GetAveragePointDistance();
            if (!ownNormals) {
                // Both stores are indexed by a point's position in m_vPoints, so the cloud must
                // not gain, lose or reorder points during the run.
                record.m_vNormalState.assign(cloud->m_vPoints.size(), kNormalToEstimate);
                record.m_vNormals.assign(3 * cloud->m_vPoints.size(), 0.0f);
            }
            if (m_bLog && m_pMonitor)
                m_pMonitor->LogFormat("\n* Cloud %d, %d points\n- AvgPtDist: %f\n", label, cloud->GetNumPoints(),
                                      static_cast<double>(record.m_fAvgPointDistance));
            record.m_pSample = std::make_unique<CObjPtCloud>();
            // A negative sample count must not reach the reservation.
            record.m_pSample->ReservePoints(std::max(sampleCount, 0));
            CORVAEditFunc edit;
            edit.SampleCloudRandomly(*cloud, *record.m_pSample, sampleCount);
            if (m_bLog && m_pMonitor)
                m_pMonitor->LogFormat("- Random sample: %d points\n", record.m_pSample->GetNumPoints());
            // Without a positive spacing there is no grid, and then no pairs are found onto this
            // cloud, whichever normals are in use. Its own samples can still be projected onto
            // others.
            if (record.m_fAvgPointDistance > 0.0f)
                record.m_pCloudGrid = cloud->GetCloudGrid(10.0f * record.m_fAvgPointDistance);
        } else if (object->GetKind() == kindTriMesh) {
            auto* mesh = static_cast<CObjTriMesh*>(object);
            record.m_fAvgPointDistance = mesh->GetAverageEdgeLength();
            if (m_bLog && m_pMonitor)
                m_pMonitor->LogFormat("\n* Cloud % d, %d points\n- AvgPtDist: %f\n", label, mesh->GetNumPoints(),
                                      static_cast<double>(record.m_fAvgPointDistance));
            record.m_pSample = std::make_unique<CObjPtCloud>();
            CORVAMeshFunc meshFunc;
            meshFunc.SampleSurfaceRandom(*mesh, *record.m_pSample, sampleCount);
            if (m_bLog && m_pMonitor)
                m_pMonitor->LogFormat("- Random sample: %d points\n", record.m_pSample->GetNumPoints());
            if (record.m_fAvgPointDistance > 0.0f && mesh->GetNumTriangles() > 0) {
                record.m_pMeshGrid = mesh->GetMeshGrid(10.0f * record.m_fAvgPointDistance);
                // Done once here, ahead of the loop in FindPairs, which may query the grid from
                // several threads at the same time.
                if (record.m_pMeshGrid)
                    record.m_pMeshGrid->PrepareNearestSearch();
            }
        }
    }
    if (m_bLog && m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Preparing clouds");
}

// The old projections go first, as they belong to earlier sample positions. Needs Prepare and
// SetSearchRadii beforehand, since the radii start at zero.
int32_t CORVAMultiMatchingData::FindCorrespondences(bool singleProjections)
{
    m_Projections.DeleteElements();
    const auto n = static_cast<int32_t>(m_vRecords.size());
    long long total = 0;
    int elements = 0;
    auto project = [&](int32_t row, int32_t column) {
        auto* e = new ProjMatrixElement;
        // The element is filled before the decision: one with enough pairs is handed to the
        // matrix, any other is deleted and leaves its place null, which BuildParts reads as no
        // connection.
        if (FindPairs(row, column, e->m_vSamples, e->m_vTargets)) {
            total += static_cast<long long>(e->m_vTargets.size() / 3);
            ++elements;
            m_Projections.Set(row, column, e);
        } else {
            delete e;
        }
    };
    if (singleProjections) {
        for (int32_t j = 0; j + 1 < n; ++j)
            project(j + 1, j);
        // Closes the ring. Four objects give (1,0), (2,1), (3,2) and (3,0); with two, the closing
        // pair would be (1,0) again, hence the limit of three.
        if (n >= 3)
            project(n - 1, 0);
    } else {
        if (n == 1)
            return 0;
        for (int32_t j = 0; j < n; ++j)
            for (int32_t k = j + 1; k < n; ++k)
                project(k, j);
    }
    // Averages over stored projections, not over attempts, and cuts off the fraction: 120 and 101
    // pairs give 110. With none stored the result is 0.
    return elements ? static_cast<int32_t>(total / elements) : 0;
}

// Runs in stages: find the nearest point or foot per sample, estimate the normals still needed,
// then collect the pairs in sample order. The order of the result therefore does not depend on the
// threads. Pass in empty lists, because pairs are appended and the final test counts the whole
// list; they hold the pairs found even when the result is false.
bool CORVAMultiMatchingData::FindPairs(int32_t row, int32_t column, std::vector<float>& samples,
                                       std::vector<float>& targets)
{
    const OneMatchRecord& r = m_vRecords[static_cast<size_t>(row)];
    OneMatchRecord& c = m_vRecords[static_cast<size_t>(column)];
    if (!r.m_pSample || !c.m_pObject)
        return false;
    const float radius = m_SearchRadii.At(row, column);
    const float s = c.m_fAvgPointDistance;
    const float normalRadius = s * m_fNormalFactor;
    // Twice the spacing, squared to match SquaredDistance: a spacing of 0.05 gives 0.01.
    const float limit2 = (2.0f * s) * (2.0f * s);
    const bool cloud = c.m_pObject->GetKind() == kindPtCloud;
    const bool mesh = c.m_pObject->GetKind() == kindTriMesh;
    const bool estimate = cloud && normalRadius >= 0.0f;
    const std::vector<CORVAPt>& points = r.m_pSample->m_vPoints;
    const int count = static_cast<int>(points.size());
    const bool parallel = count >= kParallelMinSamples;

    // Per sample, in object c's own frame: the foot (NaN where there is
    // none) or, while normals are estimated, the nearest cloud point.
    std::vector<float> query(3 * points.size()), feet(3 * points.size(), std::nanf(""));
    std::vector<int32_t> nearest(points.size(), -1);
    // Start of the cloud's point array; a found point's distance from it is the index into the
    // normal stores.
    const CORVAPt* first = cloud ? static_cast<const CObjPtCloud*>(c.m_pObject)->m_vPoints.data() : nullptr;
#pragma omp parallel for schedule(static) if (parallel)
    // Each pass writes only the query, foot and nearest entries of its own sample and just reads
    // the records, so the threads need no lock.
    for (int k = 0; k < count; ++k) {
        const CORVAPt& sample = points[static_cast<size_t>(k)];
        const float p[3] = {sample.x, sample.y, sample.z};
        float* q = &query[3 * static_cast<size_t>(k)];
        float* foot = &feet[3 * static_cast<size_t>(k)];
        ToObjectFrame(c.m_Trafo, p, q);
        // Only the nearest point is noted here. Estimating its normal at once would let two
        // threads write the same store entry when their samples share a point.
        if (estimate) {
            if (c.m_pCloudGrid)
                if (const CORVAPt* point = c.m_pCloudGrid->FindNearestPoint(q[0], q[1], q[2], radius))
                    nearest[static_cast<size_t>(k)] = static_cast<int32_t>(point - first);
        } else if (cloud) {
            const float np[3] = {sample.nx, sample.ny, sample.nz};
            float nq[3], f[3];
            TurnToObjectFrame(c.m_Trafo, np, nq);
            // The foot goes through f because FindFootWithNormal writes its output before the
            // distance test; writing straight into feet would replace the NaN mark even for a
            // rejected foot.
            if (FindFootWithNormal(column, q, nq, radius, limit2, f))
                std::copy(f, f + 3, foot);
        } else if (mesh) {
            float f[3];
            if (FindFootOnMesh(column, q, radius, f))
                std::copy(f, f + 3, foot);
        }
    }

    if (estimate && !c.m_vNormalState.empty()) {
        // The points met for the first time get their normal, each once.
        std::vector<int32_t> fresh;
        for (int32_t index : nearest)
            if (index >= 0 && c.m_vNormalState[static_cast<size_t>(index)] == kNormalToEstimate) {
                // Marking at once keeps repeated points out of the list: nearest points 4, 4, 9
                // give fresh points 4 and 9. Each entry is then written by one thread only.
                c.m_vNormalState[static_cast<size_t>(index)] = kNormalEstimating;
                fresh.push_back(index);
            }
        const int freshCount = static_cast<int>(fresh.size());
#pragma omp parallel if (freshCount >= kParallelMinSamples)
        {
            // Declared inside the parallel region, so each thread has its own fit and neighbour
            // buffer.
            CCalcFitPlane fit;
            std::vector<CORVAPt*> neighbours;
#pragma omp for schedule(dynamic, 16)
            for (int k = 0; k < freshCount; ++k) {
                const auto index = static_cast<size_t>(fresh[static_cast<size_t>(k)]);
                // Replaces the temporary mark with valid or failed. The grid is not null here,
                // since without one no nearest point was noted and the list is empty.
                c.m_vNormalState[index] = EstimateNormal(*c.m_pCloudGrid, first[index], normalRadius, fit, neighbours,
                                                         &c.m_vNormals[3 * index]);
            }
        }
        for (int k = 0; k < count; ++k) {
            const int32_t index = nearest[static_cast<size_t>(k)];
            if (index < 0 || c.m_vNormalState[static_cast<size_t>(index)] != kNormalValid)
                continue;
            const CORVAPt& point = first[index];
            const float P[3] = {point.x, point.y, point.z};
            float* foot = &feet[3 * static_cast<size_t>(k)];
            float f[3];
            m_MathCore.ProjectPointOnPlane(&query[3 * static_cast<size_t>(k)], P,
                                           &c.m_vNormals[3 * static_cast<size_t>(index)], f);
            // Measures from the cloud point to the foot along the tangent plane, not from the
            // sample to the plane, and so drops samples lying beside the cloud's edge. At a
            // spacing of 0.05, a foot 0.08 away is kept (0.0064) and one 0.12 away is dropped
            // (0.0144).
            if (SquaredDistance(P, f) <= limit2)
                std::copy(f, f + 3, foot);
        }
    }

    samples.reserve(3 * points.size());
    targets.reserve(3 * points.size());
    for (int k = 0; k < count; ++k) {
        const float* foot = &feet[3 * static_cast<size_t>(k)];
        // Testing one coordinate is enough, as feet are written as whole triples.
        if (std::isnan(foot[0]))
            continue;
        const CORVAPt& sample = points[static_cast<size_t>(k)];
        float target[3];
        ToCommonFrame(c.m_Trafo, foot, target);
        targets.insert(targets.end(), target, target + 3);
        // The sample is stored as it stands, already in the common frame; only the foot had to be
        // brought back from the column object's frame. The same offset in both lists belongs to
        // one pair.
        samples.insert(samples.end(), {sample.x, sample.y, sample.z});
    }
    return static_cast<int32_t>(targets.size() / 3) >= m_nMinPairs;
}

bool CORVAMultiMatchingData::FindFootWithNormal(int32_t column, const float* q, const float* n, float radius,
                                                float limit2, float* foot)
{
    const OneMatchRecord& c = m_vRecords[static_cast<size_t>(column)];
    if (!c.m_pCloudGrid)
        return false;
    // For unit normals the threshold of 0.5 admits angles up to 60°, which keeps a sample from
    // pairing with the opposite side of a thin object.
    const CORVAPt* point = c.m_pCloudGrid->FindNearestPointWithNormal(q[0], q[1], q[2], n[0], n[1], n[2], radius, 0.5f);
    if (!point)
        return false;
    const float P[3] = {point->x, point->y, point->z};
    const float N[3] = {point->nx, point->ny, point->nz};
    m_MathCore.ProjectPointOnPlane(q, P, N, foot);
    return SquaredDistance(P, foot) <= limit2;
}

// Estimates and stores a missing normal on the spot, using the members' shared scratch, so calls
// must not overlap. The foot may already be written when the distance test returns false.
bool CORVAMultiMatchingData::IsNearLocalPlane(int32_t column, const float* q, float radius, float normalRadius,
                                              float limit2, float* foot)
{
    OneMatchRecord& c = m_vRecords[static_cast<size_t>(column)];
    if (!c.m_pCloudGrid || c.m_vNormalState.empty())
        return false;
    const auto* cloud = static_cast<const CObjPtCloud*>(c.m_pObject);
    const CORVAPt* point = c.m_pCloudGrid->FindNearestPoint(q[0], q[1], q[2], radius);
    if (!point)
        return false;
    const auto index = static_cast<size_t>(point - cloud->m_vPoints.data());
    uint8_t& state = c.m_vNormalState[index];
    float* normal = &c.m_vNormals[3 * index];
    // The reference writes the outcome into the store, so a later call on the same point skips the
    // fit.
    if (state == kNormalToEstimate)
        state = EstimateNormal(*c.m_pCloudGrid, *point, normalRadius, m_PlaneFit, m_vNeighbours, normal);
    if (state != kNormalValid)
        return false;
    const float P[3] = {point->x, point->y, point->z};
    m_MathCore.ProjectPointOnPlane(q, P, normal, foot);
    return SquaredDistance(P, foot) <= limit2;
}

bool CORVAMultiMatchingData::FindFootOnMesh(int32_t column, const float* q, float radius, float* foot)
{
    const OneMatchRecord& c = m_vRecords[static_cast<size_t>(column)];
    if (!c.m_pMeshGrid)
        return false;
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = -1;
    const CORVAMeshTri* tri = c.m_pMeshGrid->FindNearestTriangle(q, radius, s, t, distance, location, false);
    // A nearest point on an edge or corner is refused, which leaves out samples beyond the mesh's
    // border.
    if (!tri || location != 0)
        return false;
    const auto* mesh = static_cast<const CObjTriMesh*>(c.m_pObject);
    const CORVAPt& A = mesh->m_vPoints[static_cast<size_t>(tri->i0)];
    const CORVAPt& B = mesh->m_vPoints[static_cast<size_t>(tri->i1)];
    const CORVAPt& C = mesh->m_vPoints[static_cast<size_t>(tri->i2)];
    // s and t are weights along the edges from A to B and from A to C. With A = (0,0,0), B =
    // (4,0,0), C = (0,4,0), s = 0.25 and t = 0.5, the foot is (1,2,0).
    foot[0] = A.x + s * (B.x - A.x) + t * (C.x - A.x);
    foot[1] = A.y + s * (B.y - A.y) + t * (C.y - A.y);
    foot[2] = A.z + s * (B.z - A.z) + t * (C.z - A.z);
    return true;
}
