// The optimal insertion direction: a raw then a fine grid of tilted
// directions, each scored by its undercut share on surface samples and its
// angle to the model's symmetry direction.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// The search's stages on the bar, from its timing on the synthetic jaws: the
// sampling and the symmetry direction, the raw grid, the fine grid.
constexpr int RawGridStageFrom = 60;
constexpr int FineGridStageFrom = 800;

constexpr float RadToDeg = 180.0f / 3.14159265358979f;
// Grid limits and steps in radians, as the search has always used them.
constexpr float Deg35 = 0.6108653f;
constexpr float Deg4 = 0.06981317f;
constexpr float Deg1 = 0.01745329f;
constexpr float Deg45 = 0.7853982f;
constexpr float Deg60 = 1.0471976f;
constexpr float Deg85 = 1.4835298f;

// Nearest integer with halves away from zero, as the grid walk rounds its
// step counts.
int RoundHalfAway(float quotient)
{
    int n = static_cast<int>(quotient);
    const float rest = quotient - static_cast<float>(n);
    if (quotient > 0.0f) {
        if (rest >= 0.5f)
            ++n;
    } else if (rest <= -0.5f) {
        --n;
    }
    return n;
}

void TiltDirection(float a, float b, float* d)
{
    const float ca = std::cos(a);
    d[0] = std::sin(a);
    d[1] = ca * std::sin(b);
    d[2] = ca * std::cos(b);
}

void LogBest(CORVAMonitor* monitor, const char* label, const CORVAUndercuts::CDirectionRecord& r)
{
    if (monitor != nullptr)
        monitor->LogFormat("Best %s direction: %4.3f, %4.3f --> %f (%f uc, %f dir)\n\n", label,
                           static_cast<double>(r.a * RadToDeg), static_cast<double>(r.b * RadToDeg),
                           static_cast<double>(r.score), static_cast<double>(r.share), static_cast<double>(r.angle));
}

}   // namespace

const CORVAUndercuts::CDirectionRecord* CORVAUndercuts::BestDirectionRecord(
    const std::vector<CDirectionRecord>& records)
{
    const CDirectionRecord* best = nullptr;
    for (const CDirectionRecord& r : records)
        if (best == nullptr || r.score < best->score)
            best = &r;
    return best;
}

int CORVAUndercuts::FindOptimalDirection(CObjTriMesh& mesh, float resolution, int mode, float* result)
{
    const uint8_t progressFlag = m_bProgress;
    try {
        float found[3] = {0.0f, 0.0f, 1.0f};
        if (mode == 1) {
            if (SearchOptimalDirection(mesh, resolution, found) != 0)
                return -1;
        } else {
            CObjPtCloud samples;
            CORVAMeshFunc meshFunc;
            if (mesh.GetNumTriangles() == 0 || meshFunc.SampleMeshToCloud(mesh, resolution, samples) != 0 ||
                samples.GetNumPoints() == 0)
                return -1;
            float mean[3] = {0.0f, 0.0f, 0.0f};
            for (const CORVAPt& p : samples.m_vPoints) {
                mean[0] += p.nx;
                mean[1] += p.ny;
                mean[2] += p.nz;
            }
            // A closed surface's normals cancel: it has no mean normal to turn
            // onto +z, so it is searched as it lies.
            if (m_pMathCore->Normalize(mean[0], mean[1], mean[2]) != 0) {
                if (SearchOptimalDirection(mesh, resolution, found) != 0)
                    return -1;
            } else {
                const float z[3] = {0.0f, 0.0f, 1.0f};
                const float t[3] = {0.0f, 0.0f, 0.0f};
                float R[9];
                m_pMathCore->ComputeRotationBetweenVectors(mean, z, R);
                CObjTriMesh turned;
                meshFunc.TransformCopyParallel(mesh, turned, R, t);
                float d[3];
                if (SearchOptimalDirection(turned, resolution, d) != 0)
                    return -1;
                // Back with Rᵀ into the mesh's own frame.
                for (int i = 0; i < 3; ++i)
                    found[i] = R[i] * d[0] + R[3 + i] * d[1] + R[6 + i] * d[2];
            }
        }
        for (int i = 0; i < 3; ++i)
            result[i] = found[i];
        return 0;
    } catch (const std::exception&) {
    } catch (...) {
    }
    m_bProgress = progressFlag;
    return -1;
}

int CORVAUndercuts::SearchOptimalDirection(CObjTriMesh& mesh, float resolution, float* result)
{
    result[0] = 0.0f;
    result[1] = 0.0f;
    result[2] = 1.0f;
    const uint8_t progressFlag = m_bProgress;
    m_bProgress = 0;

    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    const float edge = mesh.GetAverageEdgeLength();
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(edge);
    CObjPtCloud samples;
    CORVAMeshFunc meshFunc;
    meshFunc.SampleMeshToCloud(mesh, resolution, samples);
    preparation.Stop();
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("Sample: %d out of %d points\n", samples.GetNumPoints(), mesh.GetNumPoints());
    // Without samples every direction scores alike; there is nothing to find.
    if (samples.GetNumPoints() == 0) {
        m_bProgress = progressFlag;
        return -1;
    }

    float S[3];
    FindSymmetryDirection(samples, S);
    const int type = ClassifySteepness(samples, S);

    ScopedStopwatch search(m_pMonitor, "Undercuts");
    // The bar over the search: the preparation, the raw grid, the fine grid,
    // as their shares of the search's time.
    std::optional<CORVAApp::ProgressStage> stage;
    if (m_pApp != nullptr)
        stage.emplace(m_pApp, RawGridStageFrom, FineGridStageFrom);
    std::vector<CDirectionRecord> records;
    ScoreDirectionGrid(mesh, samples, -Deg35, 0.0f, Deg35, -Deg35, 0.0f, Deg35, Deg4, S, type, records);
    const int rawCount = static_cast<int>(records.size());
    const CDirectionRecord raw = *BestDirectionRecord(records);
    LogBest(m_pMonitor, "raw", raw);

    records.clear();
    if (stage) {
        stage.reset();
        stage.emplace(m_pApp, FineGridStageFrom, 1000);
    }
    ScoreDirectionGrid(mesh, samples, std::max(raw.a - Deg4, -Deg35), raw.a, std::min(raw.a + Deg4, Deg35),
                       std::max(raw.b - Deg4, -Deg35), raw.b, std::min(raw.b + Deg4, Deg35), Deg1, S, type, records);
    const int fineCount = static_cast<int>(records.size());
    // The fine grid holds at least its centre's neighbourhood within the
    // limits, but a raw best outside them could leave it empty.
    const CDirectionRecord fine = fineCount > 0 ? *BestDirectionRecord(records) : raw;
    if (fineCount > 0)
        LogBest(m_pMonitor, "fine", fine);
    TiltDirection(fine.a, fine.b, result);
    stage.reset();

    search.Stop();
    if (m_pMonitor != nullptr) {
        m_pMonitor->LogFormat("Direction checked: %d / %d\n", rawCount, fineCount);
        m_pMonitor->LogFormat("Optimal direction: %.5f / %5f / %5f\n", static_cast<double>(result[0]),
                              static_cast<double>(result[1]), static_cast<double>(result[2]));
    }
    m_bProgress = progressFlag;
    if (m_pApp != nullptr)
        m_pApp->SetProgress(0);
    return 0;
}

void CORVAUndercuts::ScoreDirectionGrid(CObjTriMesh& mesh, CObjPtCloud& samples, float lower1, float centre1,
                                        float upper1, float lower2, float centre2, float upper2, float step,
                                        const float* symmetry, int type, std::vector<CDirectionRecord>& records)
{
    ScopedStopwatch watch(m_pMonitor, "Check directions");
    // The walk reaches half a step beyond the last angle, so that rounding in
    // the sums never drops it.
    const float start1 = centre1 - static_cast<float>(RoundHalfAway((centre1 - lower1) / step)) * step;
    const float end1 = centre1 + (static_cast<float>(RoundHalfAway((upper1 - centre1) / step)) + 0.5f) * step;
    const float start2 = centre2 - static_cast<float>(RoundHalfAway((centre2 - lower2) / step)) * step;
    const float end2 = centre2 + (static_cast<float>(RoundHalfAway((upper2 - centre2) / step)) + 0.5f) * step;

    const float w = type == 1 ? 0.9f : (type == 2 ? 0.1f : 0.5f);
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("DirWeight: %f\n", static_cast<double>(w));

    // The grid in evaluation order first, with the angles summed as the walk
    // sums them.
    std::vector<CDirectionRecord> grid;
    for (float a = start1; a < end1; a += step)
        for (float b = start2; b < end2; b += step) {
            CDirectionRecord record;
            record.a = a;
            record.b = b;
            grid.push_back(record);
        }
    const int count = static_cast<int>(grid.size());
    // The share of the grid scored, on the bar (only the reporting thread
    // sets it).
    std::atomic<int> scored{0};
    const auto report = [&] {
        const int done = scored.fetch_add(1) + 1;
        if (m_pApp != nullptr)
            m_pApp->SetProgress(static_cast<int>(static_cast<int64_t>(done) * 1000 / count));
    };
    auto score = [&](CDirectionRecord& record, CObjPtCloud& cloud) {
        const float ca = std::cos(record.a);
        const float D[3] = {std::sin(record.a), ca * std::sin(record.b), ca * std::cos(record.b)};
        const float J = MarkUndercutPoints(mesh, cloud, D);
        const float K = m_pMathCore->AngleBetweenVectors(D, symmetry);
        record.score = (1.0f - w) * J + w * K;
        record.share = J;
        record.angle = K;
    };

    // A silent search (no progress to report from the user-interface thread)
    // scores the directions on all processors, each thread classifying its own
    // copy of the samples: a classification of a few thousand samples is too
    // small to share among threads, and every score is the same on any thread
    // count since each classification counts exactly. MarkUndercutPoints
    // then runs on one analyser from several threads: it must keep writing
    // nothing but the tags of the cloud it is given.
    const bool spread = m_bProgress == 0 && count > 1 && std::min(omp_get_num_procs(), omp_get_max_threads()) > 1 &&
                        omp_get_level() == 0;
    if (!spread) {
        for (CDirectionRecord& record : grid) {
            score(record, samples);
            report();
        }
    } else {
        if (mesh.m_pMeshGrid == nullptr) {
            mesh.ComputeBoundingBox();
            mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
        }
        std::atomic<int32_t> status{0};
#pragma omp parallel num_threads(std::min(omp_get_num_procs(), omp_get_max_threads()))
        {
            CObjPtCloud own(samples);
#pragma omp for schedule(dynamic, 1)
            for (int i = 0; i < count; ++i) {
                if (status.load() != 0)
                    continue;
                try {
                    score(grid[static_cast<size_t>(i)], own);
                    report();
                } catch (const CCancelException&) {
                    int32_t expected = 0;
                    status.compare_exchange_strong(expected, 2);
                } catch (...) {
                    int32_t expected = 0;
                    status.compare_exchange_strong(expected, 3);
                }
            }
        }
        if (status.load() != 0) {
            if (m_pMonitor != nullptr)
                m_pMonitor->LogString(status.load() == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
            throw CCancelException();
        }
    }
    records.insert(records.end(), grid.begin(), grid.end());
    watch.SetLabel(StrPrintf("Check %d directions", count));
}

void CORVAUndercuts::FindSymmetryDirection(CObjPtCloud& samples, float* symmetry)
{
    const float z[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud normals;
    for (const CORVAPt& p : samples.m_vPoints) {
        const float n[3] = {p.nx, p.ny, p.nz};
        if (m_pMathCore->AngleBetweenVectors(n, z) < Deg60)
            continue;
        CORVAPt q;
        q.x = p.nx;
        q.y = p.ny;
        q.z = p.nz;
        q.nx = q.ny = q.nz = 0.0f;
        q.tag = 0;
        normals.AddPoint(q);
    }
    normals.ComputeBoundingBox();
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("Nrv-Cloud contains %d points\n", normals.GetNumPoints());

    float centre[3];
    float normal[3];
    CCalcFitPlane fit;
    if (fit.FitPlane(normals, centre, normal) != 0) {
        symmetry[0] = 0.0f;
        symmetry[1] = 0.0f;
        symmetry[2] = 1.0f;
        return;
    }
    const float sign = normal[2] < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i)
        symmetry[i] = sign * normal[i];
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("Best Sym Dir: %.3f / %.3f / %.3f\n", static_cast<double>(symmetry[0]),
                              static_cast<double>(symmetry[1]), static_cast<double>(symmetry[2]));
}

int CORVAUndercuts::ClassifySteepness(CObjPtCloud& cloud, const float* direction)
{
    int steep = 0;
    int verySteep = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float n[3] = {p.nx, p.ny, p.nz};
        const float angle = m_pMathCore->AngleBetweenVectors(n, direction);
        if (angle >= Deg45) {
            ++steep;
            if (angle >= Deg85)
                ++verySteep;
        }
    }
    // No sample steeper than 45°: a flat model, not a share of 0 / 0.
    const float share = steep > 0 ? static_cast<float>(verySteep) / static_cast<float>(steep) : 0.0f;
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("Steepness: %.2f%% (%d of %d)\n", static_cast<double>(100.0f * share), verySteep, steep);
    if (static_cast<double>(share) < 0.33)
        return 2;
    if (static_cast<double>(share) > 0.5)
        return 1;
    return 0;
}

void CORVAUndercuts::AlignCopyToDirection(float* p1, float* p2, const float* direction, CObjTriMesh& source,
                                          CObjTriMesh& target)
{
    float centre[3];
    source.GetCenter(centre);
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    float t[3];
    m_pMathCore->ComputeAlignmentTransform(centre, centre, direction, z, R, t, false);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(source, target, R, t);
    m_pMathCore->TransformPoint(p1, p1, R, t);
    m_pMathCore->TransformPoint(p2, p2, R, t);
}
