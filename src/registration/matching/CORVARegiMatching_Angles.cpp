// Pre-registration from one picked point and normal on each side: the start
// transform lays the measured normal onto the nominal one and the points
// onto each other; n turns about the nominal normal are then tested, each by
// a fixed number of best-fit iterations on a random sample.
#include <cmath>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVARegiMatching.h"
#include "registration/matching/CRegiMatchingData.h"

namespace {

constexpr int kKindPtCloud = 1;
constexpr int kKindTriMesh = 2;
// A full turn in single precision.
constexpr float kFullTurn = 6.2831855f;

// Progress of test i of n in per mille, rounded half away from zero; a
// single test reports the end of the bar.
int AngleProgressPermille(int i, int n)
{
    // With a single test the divisor n - 1 below would be 0. For 12 tests, i = 1 gives 1000 / 11 =
    // 90.9, so 91, and i = 11 gives 1000.
    if (n <= 1)
        return 1000;
    return static_cast<int>(std::lround(static_cast<double>(i) * 1000.0 / static_cast<double>(n - 1)));
}

}   // namespace

// Transposes while copying: the element in row 0, column 1 goes from columns[3] to rotation[1].
// The two arrays must not overlap, or entries would be overwritten before they are read.
void CORVARegiMatching::RowMajorRotation(const float* columns, float* rotation, float* translation)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[3 * r + c] = columns[3 * c + r];
    for (int k = 0; k < 3; ++k)
        translation[k] = columns[9 + k];
}

void CORVARegiMatching::TransformCloudPositions(CObjPtCloud& cloud, const float* rotation,
                                                const float* translation) const
{
    for (CORVAPt& p : cloud.m_vPoints) {
        const float in[3] = {p.x, p.y, p.z};
        float out[3];
        m_MathCore.TransformPoint(in, out, rotation, translation);
        p.x = out[0];
        p.y = out[1];
        p.z = out[2];
    }
}

// Tests one turn: the sample's current position is the start, and the motion returned is what the
// fit adds from there. The sample itself is not moved. pairs keeps the count of the last
// iteration, which the caller compares between turns; on NoPairs rotation and translation stay
// unwritten.
int CORVARegiMatching::RunAngleTest(CRegiMatchingData& data, const CObjPtCloud& sample, int iterations, bool show,
                                    float& averageDistance, int& pairs, float* rotation, float* translation)
{
    data.SetSampleCloud(sample);
    for (int i = 0; i < iterations; ++i) {
        pairs = data.FindCorrespondences();
        if (pairs < 0)
            return NoPairs;
        AdjustAndApply(data, averageDistance);
        if (show)
            data.ShowSamplePoints();
    }
    // Room for a single measured object, so data has to be prepared for just one, as PrepareSingle
    // does.
    float columns[12];
    data.GetTransforms(columns);
    RowMajorRotation(columns, rotation, translation);
    return 0;
}

int CORVARegiMatching::PreRegisterByAngles(CORVAObject* nominal, CORVAObject* measured, const float* nominalPoint,
                                           const float* measuredPoint, const float* nominalNormal,
                                           const float* measuredNormal, int angles, float factor, int samples,
                                           int iterationsPerAngle, int minimumPairs, bool show, bool log,
                                           float* rotation, float* translation)
{
    m_fSearchFactor = factor;
    m_bLog = log;
    m_Adjustment.m_bLog = log;
    m_pMonitor->LogString("\n*******  Pre-Registration\n\n");
    m_pMonitor->LogString("*** Preparing clouds\n");
    SetStatus("Preparing clouds...");

    // Start transform, written straight into the outputs.
    m_MathCore.ComputeAlignmentTransform(measuredPoint, nominalPoint, measuredNormal, nominalNormal, rotation,
                                         translation, false);

    CObjPtCloud working;
    float spacing = -1.0f;
    if (measured && measured->GetKind() == kKindPtCloud) {
        auto* cloud = static_cast<CObjPtCloud*>(measured);
        // A negative value marks a spacing not computed yet; the result is kept in the cloud and
        // found there by later calls.
        if (cloud->m_fAvgPointDistance < 0.0f)
            cloud->ComputeAveragePointDistance();
        spacing = cloud->m_fAvgPointDistance;
        // Drawn once and used for every turn, so that the pair counts are compared on the same
        // points.
        CORVAEditFunc().SampleCloudRandomly(*cloud, working, samples);
    } else if (measured && measured->GetKind() == kKindTriMesh) {
        auto* mesh = static_cast<CObjTriMesh*>(measured);
        if (mesh->m_fAverageEdgeLength < 0.0f)
            mesh->ComputeAverageEdgeLength();
        spacing = mesh->m_fAverageEdgeLength;
        CORVAMeshFunc().SampleSurfaceRandom(*mesh, working, samples);
    }
    TransformCloudPositions(working, rotation, translation);

    CRegiMatchingData data;
    data.PrepareSingle(nominal, spacing, minimumPairs, log);
    SetStatus("Pre-Registratrion...");
    data.SetSearchRadii(factor);

    float stepR[9];
    float stepT[3];
    // With 12 angles a step is 0.5236, or 30 degrees. With none the step is 0, the loop below does
    // not run and the result is NoPairs.
    const float step = angles > 0 ? kFullTurn / static_cast<float>(angles) : 0.0f;
    m_MathCore.ComputeRotationAboutAxis(nominalPoint, nominalNormal, step, stepR, stepT);

    int bestPairs = -1;
    int bestIndex = 0;
    float bestR[9] = {};
    float bestT[3] = {};
    for (int i = 0; i < angles; ++i) {
        if (m_pApp)
            m_pApp->SetProgress(AngleProgressPermille(i, angles));
        if (m_bLog)
            m_pMonitor->LogFormat("Testing angle: %i\n", i * 360 / angles);
        float distance = 0.0f;
        int pairs = -1;
        float R[9];
        float t[3];
        // The && makes sure pairs is filled before it is compared. A tie keeps the earlier turn,
        // and a count of 0 can still win because bestPairs starts at -1.
        if (RunAngleTest(data, working, iterationsPerAngle, show, distance, pairs, R, t) == 0 && pairs > bestPairs) {
            bestPairs = pairs;
            bestIndex = i;
            std::copy(R, R + 9, bestR);
            std::copy(t, t + 3, bestT);
        }
        // The sample is turned after a failed test too, so test i stands i steps from the start: i
        // = 3 of 12 is tested at 90 degrees.
        TransformCloudPositions(working, stepR, stepT);
    }
    if (bestPairs < 0) {
        // The outputs hold the start transform at this point, so callers must look at the result
        // before using them.
        SetStatus("Ready");
        return NoPairs;
    }
    if (m_bLog)
        m_pMonitor->LogFormat("Best angle: %i, ncpt: %d\n", bestIndex * 360 / angles, bestPairs);
    float turnR[9];
    float turnT[3];
    // The moves are joined in the order the sample went through them: start, turn, fit. For
    // bestIndex 3 of 12 the turn is 3 * 0.5236 = 1.571, built in one go instead of from repeated
    // small steps.
    m_MathCore.ComputeRotationAboutAxis(nominalPoint, nominalNormal, static_cast<float>(bestIndex) * step, turnR,
                                        turnT);
    m_MathCore.ConcatenateTransform(rotation, translation, turnR, turnT);
    m_MathCore.ConcatenateTransform(rotation, translation, bestR, bestT);
    SetStatus("Ready");
    return 0;
}
