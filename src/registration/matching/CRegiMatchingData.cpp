#include "registration/matching/CRegiMatchingData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CCalcFitPlane.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

constexpr int kKindPtCloud = 1;
constexpr int kKindTriMesh = 2;
constexpr int kMinimumPairsFloor = 3;
// Samples per search below which the searches stay on one thread.
constexpr int kParallelMinSamples = 64;
// Neighbours a nominal point's normal estimate needs.
constexpr size_t kMinNormalNeighbours = 5;

void SetIdentityTransform(CRegiMatchingData::OneMatchRecord& record)
{
    record.m_pRotation = std::make_unique<CMathFloatMatrix>(3, 3);
    record.m_pRotation->SetIdentity();
    record.m_pTranslation = std::make_unique<CMathFloatVector>(3);
    record.m_pTranslation->SetZero();
}

float CloudSpacing(CObjPtCloud& cloud)
{
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    return cloud.m_fAvgPointDistance;
}

float MeshSpacing(CObjTriMesh& mesh)
{
    if (mesh.m_fAverageEdgeLength < 0.0f)
        mesh.ComputeAverageEdgeLength();
    return mesh.m_fAverageEdgeLength;
}

void CopyCentred(const std::vector<float>& xyz, const float* centre, CMathFloatVector& out)
{
    out = CMathFloatVector(static_cast<int>(xyz.size()));
    for (size_t i = 0; i < xyz.size(); ++i)
        out.data[i] = xyz[i] - centre[i % 3];
}

}   // namespace

// ---- records ------------------------------------------------------------------------------------

CRegiMatchingData::OneMatchRecord::OneMatchRecord() = default;
CRegiMatchingData::OneMatchRecord::~OneMatchRecord() = default;
CRegiMatchingData::OneMatchRecord::OneMatchRecord(OneMatchRecord&&) noexcept = default;
CRegiMatchingData::OneMatchRecord& CRegiMatchingData::OneMatchRecord::operator=(OneMatchRecord&&) noexcept = default;

CRegiMatchingData::CRegiMatchingData() = default;
CRegiMatchingData::~CRegiMatchingData() = default;

void CRegiMatchingData::ResetRecords(int count)
{
    m_vRecords.clear();
    m_vRecords.resize(static_cast<size_t>(std::max(count, 0)));
    m_PairMatrix.Resize(count + 1, count + 1);
    m_vSearchRadii.assign(m_vRecords.size(), 0.0f);
    m_vTriangleHints.assign(m_vRecords.size(), {});
}

void CRegiMatchingData::PrepareNominal(CORVAObject* nominal)
{
    m_pNominal = nominal;
    m_vNominalNormals.clear();
    m_vNormalState.clear();
    if (!nominal)
        return;
    float box[6];
    nominal->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    m_fCentre[0] = 0.5f * (box[0] + box[1]);
    m_fCentre[1] = 0.5f * (box[2] + box[3]);
    m_fCentre[2] = 0.5f * (box[4] + box[5]);
    if (nominal->GetKind() == kKindPtCloud) {
        auto* cloud = static_cast<CObjPtCloud*>(nominal);
        // Every point's normal is estimated anew the first time it serves:
        // the store starts with all points "not estimated".
        m_vNominalNormals.assign(3 * static_cast<size_t>(cloud->GetNumPoints()), 0.0f);
        m_vNormalState.assign(static_cast<size_t>(cloud->GetNumPoints()), 0);
        float spacing = CloudSpacing(*cloud);
        m_fNormalRadius = 3.5f * spacing;
        m_fFootLimit = 2.0f * spacing;
        cloud->GetCloudGrid(10.0f * spacing);
    } else if (nominal->GetKind() == kKindTriMesh) {
        auto* mesh = static_cast<CObjTriMesh*>(nominal);
        if (CORVAMeshGrid* grid = mesh->GetMeshGrid(10.0f * MeshSpacing(*mesh)))
            grid->PrepareNearestSearch();
    }
}

void CRegiMatchingData::Prepare(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, int sampleCount,
                                int minimumPairs, bool log)
{
    ScopedStopwatch stopwatch(log ? m_pMonitor : nullptr, "\n*** Preparing clouds");
    m_nMinimumPairs = std::max(minimumPairs, kMinimumPairsFloor);
    m_bLog = log;
    ResetRecords(static_cast<int>(measured.size()));
    m_fCentre[0] = m_fCentre[1] = m_fCentre[2] = 0.0f;
    for (size_t i = 0; i < measured.size(); ++i) {
        OneMatchRecord& record = m_vRecords[i];
        CORVAObject* object = measured[i];
        const int label = static_cast<int>(i) + 1;
        if (object && object->GetKind() == kKindPtCloud) {
            auto* cloud = static_cast<CObjPtCloud*>(object);
            record.m_fSpacing = CloudSpacing(*cloud);
            if (m_bLog)
                m_pMonitor->LogFormat("\n* Cloud %d, %d points\n- AvgPtDist: %f\n", label, cloud->GetNumPoints(),
                                      static_cast<double>(record.m_fSpacing));
            record.m_pSample = std::make_unique<CObjPtCloud>();
            record.m_pSample->ReservePoints(std::max(sampleCount, 0));
            CORVAEditFunc().SampleCloudRandomly(*cloud, *record.m_pSample, sampleCount);
        } else if (object && object->GetKind() == kKindTriMesh) {
            auto* mesh = static_cast<CObjTriMesh*>(object);
            record.m_fSpacing = MeshSpacing(*mesh);
            if (m_bLog)
                m_pMonitor->LogFormat("\n* Cloud %d, %d points\n- AvgPtDist: %f\n", label, mesh->GetNumPoints(),
                                      static_cast<double>(record.m_fSpacing));
            record.m_pSample = std::make_unique<CObjPtCloud>();
            CORVAMeshFunc().SampleSurfaceRandom(*mesh, *record.m_pSample, sampleCount);
        }
        if (record.m_pSample && m_bLog)
            m_pMonitor->LogFormat("- Random sample: %d points\n", record.m_pSample->GetNumPoints());
        SetIdentityTransform(record);
    }
    PrepareNominal(nominal);
}

void CRegiMatchingData::PrepareSingle(CORVAObject* nominal, float spacing, int minimumPairs, bool log)
{
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Preparing clouds");
    m_nMinimumPairs = std::max(minimumPairs, kMinimumPairsFloor);
    m_bLog = log;
    ResetRecords(1);
    m_vRecords[0].m_fSpacing = spacing;
    SetIdentityTransform(m_vRecords[0]);
    m_fCentre[0] = m_fCentre[1] = m_fCentre[2] = 0.0f;
    PrepareNominal(nominal);
}

void CRegiMatchingData::SetSearchRadii(float factor)
{
    for (size_t i = 0; i < m_vRecords.size(); ++i)
        m_vSearchRadii[i] = m_vRecords[i].m_fSpacing * factor;
    if (!m_bLog)
        return;
    m_pMonitor->LogFormat("SearchRadFac: %f\n", static_cast<double>(factor));
    m_pMonitor->LogString("SearchRads:\n");
    for (float r : m_vSearchRadii)
        m_pMonitor->LogFormat("%3.4f\t", static_cast<double>(r));
    m_pMonitor->LogString("\n");
}

// ---- correspondences ------------------------------------------------------------------------------

int CRegiMatchingData::FindCorrespondences()
{
    std::vector<float> measured;
    std::vector<float> nominal;
    if (!m_vRecords.empty() && m_vRecords[0].m_pSample) {
        measured.reserve(3 * static_cast<size_t>(m_vRecords[0].m_pSample->GetNumPoints()));
        nominal.reserve(measured.capacity());
    }
    m_PairMatrix.DeleteElements();
    int total = 0;
    for (size_t i = 0; i < m_vRecords.size(); ++i) {
        measured.clear();
        nominal.clear();
        if (!FindPairs(static_cast<int>(i), measured, nominal))
            continue;
        auto element = std::make_unique<CORVAMatchMatrixElement>();
        CopyCentredCoordinates(nominal, measured, *element);
        m_PairMatrix.Set(static_cast<int>(i) + 1, 0, element.release());
        total += static_cast<int>(measured.size() / 3);
    }
    return total > 0 ? total : -1;
}

bool CRegiMatchingData::FindPairs(int record, std::vector<float>& measured, std::vector<float>& nominal)
{
    if (record < 0 || record >= GetNumRecords() || !m_pNominal)
        return false;
    OneMatchRecord& rec = m_vRecords[static_cast<size_t>(record)];
    if (!rec.m_pSample)
        return false;
    const size_t before = measured.size();
    const float radius = m_vSearchRadii[static_cast<size_t>(record)];
    if (m_pNominal->GetKind() == kKindPtCloud)
        FindPairsOnCloud(rec, radius, measured, nominal);
    else if (m_pNominal->GetKind() == kKindTriMesh)
        FindPairsOnMesh(rec, record, radius, measured, nominal);
    return static_cast<int>((measured.size() - before) / 3) >= m_nMinimumPairs;
}

bool CRegiMatchingData::FindPairsOnCloud(const OneMatchRecord& record, float radius, std::vector<float>& measured,
                                         std::vector<float>& nominal)
{
    auto* cloud = static_cast<CObjPtCloud*>(m_pNominal);
    CORVACloudGrid* grid = cloud->GetCachedCloudGrid();
    if (!grid)
        return false;
    const std::vector<CORVAPt>& samples = record.m_pSample->m_vPoints;
    const int count = static_cast<int>(samples.size());
    const CORVAPt* first = cloud->m_vPoints.data();
    const bool parallel = count >= kParallelMinSamples;

    // Nearest nominal point of every sample (-1: none within the radius).
    std::vector<int32_t> nearest(samples.size(), -1);
#pragma omp parallel for schedule(static) if (parallel)
    for (int k = 0; k < count; ++k) {
        const CORVAPt& p = samples[static_cast<size_t>(k)];
        if (const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, radius))
            nearest[static_cast<size_t>(k)] = static_cast<int32_t>(q - first);
    }

    // Normals of the nominal points met for the first time, each estimated
    // once from its neighbours within the normal radius.
    std::vector<int32_t> fresh;
    for (int32_t index : nearest) {
        if (index >= 0 && m_vNormalState[static_cast<size_t>(index)] == 0) {
            m_vNormalState[static_cast<size_t>(index)] = 2;
            fresh.push_back(index);
        }
    }
    const int freshCount = static_cast<int>(fresh.size());
#pragma omp parallel if (freshCount >= kParallelMinSamples)
    {
        CCalcFitPlane fit;
        std::vector<CORVAPt*> neighbours;
#pragma omp for schedule(dynamic, 16)
        for (int k = 0; k < freshCount; ++k) {
            const size_t index = static_cast<size_t>(fresh[static_cast<size_t>(k)]);
            const CORVAPt& q = first[index];
            neighbours.clear();
            grid->GetPointsInRadius(q.x, q.y, q.z, neighbours, m_fNormalRadius);
            float centre[3];
            const bool ok = neighbours.size() >= kMinNormalNeighbours &&
                            fit.FitPlaneToPointList(neighbours, centre, &m_vNominalNormals[3 * index]) == 0;
            m_vNormalState[index] = ok ? 1 : -1;
        }
    }

    const float footLimit2 = m_fFootLimit * m_fFootLimit;
    for (int k = 0; k < count; ++k) {
        const int32_t index = nearest[static_cast<size_t>(k)];
        if (index < 0 || m_vNormalState[static_cast<size_t>(index)] < 0)
            continue;
        const CORVAPt& p = samples[static_cast<size_t>(k)];
        const CORVAPt& q = first[index];
        const float X[3] = {p.x, p.y, p.z};
        const float Q[3] = {q.x, q.y, q.z};
        float foot[3];
        m_MathCore.ProjectPointOnPlane(X, Q, &m_vNominalNormals[3 * static_cast<size_t>(index)], foot);
        const float d[3] = {foot[0] - Q[0], foot[1] - Q[1], foot[2] - Q[2]};
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > footLimit2)
            continue;
        measured.insert(measured.end(), X, X + 3);
        nominal.insert(nominal.end(), foot, foot + 3);
    }
    return true;
}

bool CRegiMatchingData::FindPairsOnMesh(OneMatchRecord& record, int index, float radius, std::vector<float>& measured,
                                        std::vector<float>& nominal)
{
    auto* mesh = static_cast<CObjTriMesh*>(m_pNominal);
    CORVAMeshGrid* grid = mesh->GetMeshGrid(10.0f * MeshSpacing(*mesh));
    if (!grid)
        return false;
    std::vector<int32_t>& hints = m_vTriangleHints[static_cast<size_t>(index)];
    const std::vector<CORVAPt>& samples = record.m_pSample->m_vPoints;
    const int count = static_cast<int>(samples.size());
    hints.resize(samples.size(), -1);
    // Foot of every sample, NaN where it gives no pair.
    std::vector<float> feet(3 * samples.size());
#pragma omp parallel for schedule(static) if (count >= kParallelMinSamples)
    for (int k = 0; k < count; ++k) {
        const CORVAPt& p = samples[static_cast<size_t>(k)];
        const float X[3] = {p.x, p.y, p.z};
        float s = 0.0f;
        float u = 0.0f;
        float distance = 0.0f;
        int location = -1;
        float* foot = &feet[3 * static_cast<size_t>(k)];
        int32_t& hint = hints[static_cast<size_t>(k)];
        const CORVAMeshTri* tri = grid->FindNearestTriangleNear(X, radius, hint, s, u, distance, location, false);
        hint = tri ? mesh->GetTriangleIndex(tri) : -1;
        if (!tri || location != CORVAMathCore::LocInside) {
            foot[0] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        const CORVAPt& A = mesh->m_vPoints[static_cast<size_t>(tri->i0)];
        const CORVAPt& B = mesh->m_vPoints[static_cast<size_t>(tri->i1)];
        const CORVAPt& C = mesh->m_vPoints[static_cast<size_t>(tri->i2)];
        foot[0] = A.x + s * (B.x - A.x) + u * (C.x - A.x);
        foot[1] = A.y + s * (B.y - A.y) + u * (C.y - A.y);
        foot[2] = A.z + s * (B.z - A.z) + u * (C.z - A.z);
    }
    for (size_t k = 0; k < samples.size(); ++k) {
        const float* foot = &feet[3 * k];
        if (std::isnan(foot[0]))
            continue;
        const float X[3] = {samples[k].x, samples[k].y, samples[k].z};
        measured.insert(measured.end(), X, X + 3);
        nominal.insert(nominal.end(), foot, foot + 3);
    }
    return true;
}

void CRegiMatchingData::CopyCentredCoordinates(const std::vector<float>& nominal, const std::vector<float>& measured,
                                               CORVAMatchMatrixElement& element) const
{
    CopyCentred(nominal, m_fCentre, element.m_First);
    CopyCentred(measured, m_fCentre, element.m_Second);
}

// ---- update and results ---------------------------------------------------------------------------

void CRegiMatchingData::ShiftTranslationToCentre(const float* R, float* t) const
{
    const float* c = m_fCentre;
    for (int r = 0; r < 3; ++r)
        t[r] += c[r] - (R[r] * c[0] + R[r + 3] * c[1] + R[r + 6] * c[2]);
}

void CRegiMatchingData::ApplyUpdate(const CMathFloatVector& parameters)
{
    CMathFloatMatrix dR(3, 3);
    for (size_t i = 0; i < m_vRecords.size(); ++i) {
        if (6 * static_cast<int>(i) + 5 >= parameters.length)
            break;
        OneMatchRecord& record = m_vRecords[i];
        const float* theta = parameters.data + 6 * i;
        dR.SetRotationXYZ(theta[3], theta[4], theta[5]);
        const float* M = dR.data;   // column-major
        float t[3] = {theta[0], theta[1], theta[2]};
        ShiftTranslationToCentre(M, t);
        if (record.m_pSample) {
            for (CORVAPt& p : record.m_pSample->m_vPoints) {
                const float x = p.x;
                const float y = p.y;
                const float z = p.z;
                p.x = M[0] * x + M[3] * y + M[6] * z + t[0];
                p.y = M[1] * x + M[4] * y + M[7] * z + t[1];
                p.z = M[2] * x + M[5] * y + M[8] * z + t[2];
            }
        }
        if (!record.m_pRotation || !record.m_pTranslation)
            SetIdentityTransform(record);
        CMathFloatMatrix product(3, 3);
        product.Multiply(&dR, record.m_pRotation.get());
        record.m_pRotation->Copy(&product);
        float* rt = record.m_pTranslation->data;
        const float old[3] = {rt[0], rt[1], rt[2]};
        for (int r = 0; r < 3; ++r)
            rt[r] = M[r] * old[0] + M[r + 3] * old[1] + M[r + 6] * old[2] + t[r];
    }
}

void CRegiMatchingData::GetTransforms(float* out) const
{
    for (const OneMatchRecord& record : m_vRecords) {
        for (int k = 0; k < 9; ++k)
            out[k] = record.m_pRotation ? record.m_pRotation->data[k] : ((k % 4) == 0 ? 1.0f : 0.0f);
        for (int k = 0; k < 3; ++k)
            out[9 + k] = record.m_pTranslation ? record.m_pTranslation->data[k] : 0.0f;
        out += 12;
    }
}

void CRegiMatchingData::SetSampleCloud(const CObjPtCloud& cloud)
{
    if (m_vRecords.empty())
        return;
    OneMatchRecord& record = m_vRecords[0];
    record.m_pSample = std::make_unique<CObjPtCloud>(cloud);
    SetIdentityTransform(record);
    m_vTriangleHints[0].clear();
}

void CRegiMatchingData::ShowSamplePoints()
{
    if (!m_pView)
        return;
    m_pView->ClearMarkerPoints();
    for (size_t i = 0; i < m_vRecords.size(); ++i) {
        if (!m_vRecords[i].m_pSample)
            continue;
        for (const CORVAPt& p : m_vRecords[i].m_pSample->m_vPoints) {
            const float position[3] = {p.x, p.y, p.z};
            m_pView->AddMarkerPoint(position, 1.0f, static_cast<int>(i));
        }
    }
    m_pView->RedrawNow();
}
