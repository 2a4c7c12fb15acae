// The registration of parts onto each other: pre-registration by the parts'
// frames, the two-level best fit, the five-start placement and the
// refinement of a whole scan. Every composition goes through
// CORVAScanTransform ("B.After(A)": A first).

#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVARegiMatching.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

// The values every registration run of the part tools passes.
constexpr int PreparationValue = 15;
constexpr bool ShowRuns = false;
constexpr bool LogRuns = false;
// The test against this value is "<=", so 50 pairs is the smallest count that a placement can win
// with.
constexpr int MinimumPlacementPairs = 49;

// The points of a cloud or mesh, null for other kinds.
std::vector<CORVAPt>* PointsOf(CORVAObject& object)
{
    if (auto* cloud = dynamic_cast<CObjPtCloud*>(&object))
        return &cloud->m_vPoints;
    if (auto* mesh = dynamic_cast<CObjTriMesh*>(&object))
        return &mesh->m_vPoints;
    return nullptr;
}

// The fixed object's point tags, put back after every registration run.
class TagKeeper {
public:
    // Copies the tags into the caller's vector and keeps a reference to it, so that vector must
    // outlive the keeper and stay untouched until the last Restore. For an object that is neither
    // cloud nor mesh the store is left empty and Restore does nothing.
    TagKeeper(CORVAObject& object, std::vector<int32_t>& store) : m_pPoints(PointsOf(object)), m_Store(store)
    {
        m_Store.clear();
        if (!m_pPoints)
            return;
        m_Store.resize(m_pPoints->size());
        for (size_t i = 0; i < m_pPoints->size(); ++i)
            m_Store[i] = (*m_pPoints)[i].tag;
    }
    void Restore() const
    {
        if (!m_pPoints)
            return;
        // Both bounds are checked, so if the number of points has changed since the copy, only the
        // indices present in both are written.
        for (size_t i = 0; i < m_pPoints->size() && i < m_Store.size(); ++i)
            (*m_pPoints)[i].tag = m_Store[i];
    }

private:
    std::vector<CORVAPt>* m_pPoints;
    std::vector<int32_t>& m_Store;
};

// Writes the moved points to the target and hands back the motion unchanged.
CORVAScanTransform Moved(CObjPtCloud& cloud, const CORVAScanTransform& motion, CObjPtCloud& target)
{
    CORVAPtCloudFunc().TransformCloud(cloud, target, motion.R, motion.t);
    return motion;
}

}   // namespace

// Finds one frame on the moving part at the start point and one on the fixed part at its centre,
// then chains the moving frame with the inverse of the fixed one. With unrotated frames whose x
// translations are -10 and -4, the result is -10 + 4 = -6. Rotation and translation are written
// only on success.
int CORVAJawAlignTools::PreRegisterPart(CObjPtCloud& moving, const float* startPoint, CORVAObject& fixed,
                                        float* rotation, float* translation)
{
    CORVAScanTransform movingFrame;
    if (GetPartFrameAt(moving, startPoint, movingFrame.R, movingFrame.t) != 0)
        return -1;
    float centre[3];
    fixed.GetCenter(centre);
    CORVAScanTransform fixedFrame;
    // Declared out here because fixedCloud may point to it until the second frame has been
    // computed.
    CObjPtCloud vertices;
    CObjPtCloud* fixedCloud = dynamic_cast<CObjPtCloud*>(&fixed);
    if (!fixedCloud) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(&fixed);
        if (!mesh)
            return -1;
        CORVAEditFunc().CopyMeshPointsToCloud(*mesh, vertices);
        fixedCloud = &vertices;
    }
    if (GetPartFrameAt(*fixedCloud, centre, fixedFrame.R, fixedFrame.t) != 0)
        return -1;
    fixedFrame.Inverse().After(movingFrame).ToFrame(rotation, translation);
    return 0;
}

// Two runs, the second measured on the part as the first one moved it. Rotation and translation
// are written only when both succeed, whereas the pair count and average distance always hold the
// values of the last run made, so a caller can log them even after a failure.
int CORVAJawAlignTools::BestFitPart(CObjPtCloud& moving, CORVAObject& fixed, float* rotation, float* translation,
                                    int32_t& correspondingPoints, float& averageDistance)
{
    CORVARegiMatching regi;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const TagKeeper tags(fixed, m_Scratch);

    float twelve[12];
    int pairs = 0;
    float average = -1.0f;
    const int first = regi.BestFitRegistration(&fixed, {&moving}, 15.0f, 200, 20, PreparationValue, ShowRuns, LogRuns,
                                               twelve, average, pairs);
    // Comes before the status check, so the tags are also put back when the run failed, and the
    // second run starts from the original ones.
    tags.Restore();
    correspondingPoints = pairs;
    averageDistance = average;
    if (first != 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Best-Fit-Regi");
    // The first level's transform is applied once: composing it with itself
    // would move the part twice as far as the fit found.
    const CORVAScanTransform current = CORVAScanTransform::FromRegistration(twelve);

    CObjPtCloud measured;
    Moved(moving, current, measured);
    const int second = regi.BestFitRegistrationTwoLevels(&fixed, {&measured}, 5.0f, 200, 200, PreparationValue,
                                                         ShowRuns, LogRuns, twelve, average, pairs);
    tags.Restore();
    correspondingPoints = pairs;
    averageDistance = average;
    if (second != 0)
        return -1;
    // The second run saw points already moved by the first, so its transform holds only the
    // remaining motion and has to be applied last.
    CORVAScanTransform::FromRegistration(twelve).After(current).ToFrame(rotation, translation);
    return 0;
}

// Pair counts within about five percent of each other count as equal, and then the smaller average
// distance decides. Against a best of 100 pairs, 106 wins outright (0.95 * 106 = 100.7), 96 to 105
// win only with a smaller distance, and 90 loses however close it fits.
bool CORVAJawAlignTools::ReplacesBestPlacement(int32_t count, float averageDistance, int32_t bestCount,
                                               float bestAverageDistance)
{
    if (count <= MinimumPlacementPairs)
        return false;
    // A negative average marks that no placement has been accepted yet.
    if (bestAverageDistance < 0.0f)
        return true;
    const float share = 0.95f;
    if (share * static_cast<float>(count) > static_cast<float>(bestCount))
        return true;
    return static_cast<float>(count) > share * static_cast<float>(bestCount) && averageDistance < bestAverageDistance;
}

int CORVAJawAlignTools::AlignPart(CObjPtCloud& moving, float step, CORVAObject& fixed, CObjPtCloud& result)
{
    float C[3];
    moving.GetCenter(C);
    if (m_pMonitor)
        m_pMonitor->LogFormat("C = %f  %f  %f\n", static_cast<double>(C[0]), static_cast<double>(C[1]),
                              static_cast<double>(C[2]));
    float c[3] = {0.0f, 0.0f, 0.0f}, d[3] = {0.0f, 0.0f, 0.0f}, n[3];
    // Without axes every pre-registration below fails too.
    if (GetPartAxes(moving, c, d, n) != 0)
        return -1;

    // Steps along the two axes c and d, with the unshifted centre tried last. The order can affect
    // the outcome: on near-equal counts a later start must have a strictly smaller distance to
    // displace an earlier one.
    static constexpr int Offsets[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
    CORVAScanTransform best;
    int32_t bestCount = 0;
    float bestAverage = -1.0f;
    for (const auto& offset : Offsets) {
        float start[3];
        // Only the point on the moving part shifts; the fixed part's frame stays at its centre.
        // With step 5, the offset (-1, 0) starts at C - 5c.
        for (int k = 0; k < 3; ++k)
            start[k] = C[k] + step * (static_cast<float>(offset[0]) * c[k] + static_cast<float>(offset[1]) * d[k]);
        CORVAScanTransform pre;
        // A start that fails is skipped; the others can still give a placement.
        if (PreRegisterPart(moving, start, fixed, pre.R, pre.t) != 0)
            continue;
        CObjPtCloud placed;
        Moved(moving, pre, placed);
        CORVAScanTransform fit;
        int32_t count = 0;
        float average = -1.0f;
        const int status = BestFitPart(placed, fixed, fit.R, fit.t, count, average);
        if (m_pMonitor)
            m_pMonitor->LogFormat("(%d,%d): #corresponding = %d, avgDist = %f\n", offset[0], offset[1], count,
                                  static_cast<double>(average));
        if (status != 0 || !ReplacesBestPlacement(count, average, bestCount, bestAverage))
            continue;
        best = fit.After(pre);
        bestCount = count;
        bestAverage = average;
    }
    // An accepted placement has more than 49 pairs, so zero can only mean that none was accepted.
    if (bestCount == 0)
        return -1;
    // The composed motion is applied to the untouched input, so the points are transformed once
    // and the stored frame describes exactly that motion.
    Moved(moving, best, result);
    result.SetFrameRotation(best.R);
    result.SetFrameTranslation(best.t);
    result.m_nScanGridSize = moving.m_nScanGridSize;
    result.m_bCenterValid = 0;
    return 0;
}

// Mode 0 pre-registers and then fits, mode 1 only pre-registers, mode 2 only fits from where the
// part lies. Another mode yields a plain copy and counts as success.
int CORVAJawAlignTools::AlignPartByMode(CObjPtCloud& moving, CORVAObject& fixed, CObjPtCloud& result, int mode)
{
    CORVAScanTransform motion;
    if (mode < 0 || mode > 2) {
        result = moving;
        return 0;
    }
    if (mode == 0 || mode == 1) {
        float C[3];
        moving.GetCenter(C);
        if (PreRegisterPart(moving, C, fixed, motion.R, motion.t) != 0)
            return -1;
    }
    if (mode == 0 || mode == 2) {
        CObjPtCloud placed;
        Moved(moving, motion, placed);
        CORVAScanTransform fit;
        int32_t count = 0;
        float average = -1.0f;
        // A failed fit is no error here: the motion found so far is kept and the function still
        // returns 0. Only a failed pre-registration gives -1.
        if (BestFitPart(placed, fixed, fit.R, fit.t, count, average) == 0)
            motion = fit.After(motion);
    }
    Moved(moving, motion, result);
    result.SetFrameRotation(motion.R);
    result.SetFrameTranslation(motion.t);
    result.m_nScanGridSize = moving.m_nScanGridSize;
    result.m_bCenterValid = 0;
    return 0;
}

// Rotation and translation are both input and output: they bring the placement to start from and
// receive the refined one. If the fit fails they keep their incoming values, and nothing is
// reported to the caller.
void CORVAJawAlignTools::RefineByBestFit(CObjPtCloud& cloud, CORVAObject& reference, int iterations, float searchRadius,
                                         float* rotation, float* translation)
{
    const CORVAScanTransform current(rotation, translation);
    CObjPtCloud measured;
    Moved(cloud, current, measured);
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CORVARegiMatching regi;
    float twelve[12];
    float average = -1.0f;
    int pairs = 0;
    if (regi.BestFitRegistration(&reference, {&measured}, searchRadius, 500, iterations, PreparationValue, ShowRuns,
                                 LogRuns, twelve, average, pairs) != 0)
        return;
    if (m_pMonitor) {
        char label[128];
        std::snprintf(label, sizeof label, "****** Final BF-Regi: cor pts = %d, avgDist = %f, duration", pairs,
                      static_cast<double>(average));
        m_pMonitor->StopTimer(timer, label);
    }
    CORVAScanTransform::FromRegistration(twelve).After(current).ToFrame(rotation, translation);
}
