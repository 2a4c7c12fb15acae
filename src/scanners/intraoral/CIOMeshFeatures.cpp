/*
 * Matches the feature points of two meshes and finds the rigid motion that carries one onto the
 * other. ComputeFeatures fills the feature and sample points from a mesh, and BuildPatterns then
 * gives each feature point a local frame (normal and direction). One pattern pair is enough to
 * propose a motion. The Evaluate methods rate such a motion by the feature points it brings
 * together, RefineByFixPoints and RefineByBestFit sharpen it, and MergeFeatures joins two sets.
 * Patterns point into the feature points, so BuildPatterns must run after the points are computed
 * or change in number. The Evaluate methods share m_PatternPts as scratch space and overwrite it.
 */
#include "scanners/intraoral/CIOMeshFeatures.h"

#include <algorithm>
#include <cmath>

#include "analysis/curves/CORVACurvatures.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

// Points one cell apart are searched through grids of this many average
// point distances per cell.
constexpr float kGridSpacings = 3.0f;

// Multiplies v in place by the row-by-row 3x3 matrix R, without translation, so it suits
// directions and normals but not positions.
void Rotate(const float* R, float* v)
{
    // Copies are needed because v is overwritten while the later rows still use the old
    // components.
    const float x = v[0], y = v[1], z = v[2];
    v[0] = R[0] * x + R[1] * y + R[2] * z;
    v[1] = R[3] * x + R[4] * y + R[5] * z;
    v[2] = R[6] * x + R[7] * y + R[8] * z;
}

// A rigid motion leaves the distances between points as they are, so the average spacing known
// before the move is put back afterwards and need not be measured again.
void MoveCloud(CObjPtCloud& cloud, const CORVAScanTransform& motion)
{
    const float spacing = cloud.m_fAvgPointDistance;
    motion.Apply(cloud);
    cloud.m_fAvgPointDistance = spacing;
}

}   // namespace

CIOMeshFeatures::CFeaturePattern::CFeaturePattern() = default;
CIOMeshFeatures::CFeaturePattern::~CFeaturePattern() = default;

CIOMeshFeatures::CIOMeshFeatures() = default;
CIOMeshFeatures::~CIOMeshFeatures() = default;

// Everything is cleared before the mesh is checked, so a failed call leaves an empty object and
// not the result of an earlier mesh. The patterns stay empty too, until BuildPatterns is called.
int CIOMeshFeatures::ComputeFeatures(CObjTriMesh& mesh, float spacing, float convexThreshold, float concaveThreshold)
{
    m_FeaturePts.Clear();
    m_DisplayPts.Clear();
    m_SamplePts.Clear();
    m_PatternPts.Clear();
    m_FitValues.clear();
    m_Directions.clear();
    m_Curvatures.clear();
    m_Patterns.clear();
    m_Neighbours.clear();
    if (mesh.GetNumTriangles() == 0 || mesh.GetNumPoints() == 0)
        return kFailed;

    // The search delivers directions, plane normals and curvatures; the
    // plane normal (along the fold) is the pattern's direction.
    CORVACurvatures curvatures;
    curvatures.m_pMonitor = m_pMonitor;
    curvatures.FindFeaturePoints(mesh, spacing, convexThreshold, concaveThreshold, m_FeaturePts, m_FitValues,
                                 m_Directions, m_Curvatures);
    // The points carry normals from here on; BuildPatterns copies them into the patterns.
    m_FeaturePts.m_bHasNormals = 1;
    m_FeaturePts.ComputeBoundingBox();
    CORVAMeshFunc().SampleMeshToCloud(mesh, kSampleResolution, m_SamplePts);
    m_SamplePts.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("numTris = %d, numPts = %d, rad = %f, sample Points = %d\n", mesh.GetNumTriangles(),
                              mesh.GetNumPoints(), static_cast<double>(kSampleResolution), m_SamplePts.GetNumPoints());
    return 0;
}

// Brings the patterns in step with the feature points. More points than patterns rebuilds all
// patterns from the point records, fewer points cuts the surplus off, and equal counts keep
// normals and directions untouched. With 10 points and 8 patterns all 10 are rebuilt; with 10 and
// 10 only the centres are set. MergeFeatures relies on the equal case to keep the patterns it has
// copied or appended.
void CIOMeshFeatures::BuildPatterns()
{
    const size_t n = m_FeaturePts.m_vPoints.size();
    const size_t had = m_Patterns.size();
    if (n > had) {
        m_Patterns.assign(n, CFeaturePattern());
        for (size_t i = 0; i < n; ++i) {
            CFeaturePattern& p = m_Patterns[i];
            const CORVAPt& c = m_FeaturePts.m_vPoints[i];
            p.m_Normal[0] = c.nx;
            p.m_Normal[1] = c.ny;
            p.m_Normal[2] = c.nz;
            // A set merged from others holds no direction record beyond its
            // own points: those keep the default direction.
            if (3 * i + 2 < m_Directions.size())
                std::copy(m_Directions.begin() + static_cast<std::ptrdiff_t>(3 * i),
                          m_Directions.begin() + static_cast<std::ptrdiff_t>(3 * i + 3), p.m_Direction);
            if (i < m_Curvatures.size())
                p.m_Curvature = m_Curvatures[i];
        }
    } else if (n < had) {
        m_Patterns.resize(n);
    }
    // The centres are set again in all cases: they point into m_vPoints, whose storage may have
    // moved when points were added, or still point into another object after patterns were copied.
    for (size_t i = 0; i < n; ++i)
        m_Patterns[i].m_pCenter = &m_FeaturePts.m_vPoints[i];
}

// R must be a pure rotation, since it is applied to the unit vectors of the patterns without
// normalising them again. The centres need no step of their own because they point at the feature
// points.
void CIOMeshFeatures::Transform(const float* R, const float* t)
{
    const CORVAScanTransform motion(R, t);
    MoveCloud(m_FeaturePts, motion);
    MoveCloud(m_DisplayPts, motion);
    MoveCloud(m_SamplePts, motion);
    for (CFeaturePattern& p : m_Patterns) {
        Rotate(R, p.m_Normal);
        Rotate(R, p.m_Direction);
    }
}

void CIOMeshFeatures::TransformByTrafo(const CORVAQTrafo& trafo)
{
    const CORVAScanTransform motion = CORVAScanTransform::FromTrafo(trafo);
    Transform(motion.R, motion.t);
}

// Pairs each cloud point with the nearest target point of the same tag within kMatchRadius. The
// error is the mean of the squared distances, not a root: matches at 0.1 and 0.3 give (0.01 +
// 0.09) / 2 = 0.05. Without a match it stays 0, so read it together with the count. Several cloud
// points may match one target point, and each of them counts.
int CIOMeshFeatures::CountMatches(const CObjPtCloud& cloud, CObjPtCloud& target, float& error)
{
    error = 0.0f;
    if (target.GetNumPoints() == 0)
        return 0;
    const CORVACloudGrid* grid = target.GetCloudGrid(kMatchRadius);
    if (!grid)
        return 0;
    int matches = 0;
    double sum = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const CORVAPt* q = grid->FindNearestPointWithMark(p.x, p.y, p.z, p.tag, kMatchRadius);
        if (!q)
            continue;
        const double dx = q->x - p.x, dy = q->y - p.y, dz = q->z - p.z;
        sum += dx * dx + dy * dy + dz * dz;
        ++matches;
    }
    if (matches > 0)
        error = static_cast<float>(sum / matches);
    return matches;
}

// The motion leads from the source's coordinates into this object's. It is fixed by one pair of
// centres and two pairs of vectors, normal to normal and direction to direction. A negative index
// stands for the reversed pattern: on the source side it flips the normal, on this side the
// direction. The four sign combinations thus cover the four ways in which the two axes can line
// up.
int CIOMeshFeatures::ComputePatternTransform(const CIOMeshFeatures& source, int sourceIndex, int destIndex, float* R,
                                             float* t) const
{
    const int s = sourceIndex < 0 ? Reversed(sourceIndex) : sourceIndex;
    const int d = destIndex < 0 ? Reversed(destIndex) : destIndex;
    if (s >= static_cast<int>(source.m_Patterns.size()) || d >= static_cast<int>(m_Patterns.size()))
        return kFailed;
    const CFeaturePattern& ps = source.m_Patterns[static_cast<size_t>(s)];
    const CFeaturePattern& pd = m_Patterns[static_cast<size_t>(d)];
    // BuildPatterns sets the centres, so it must have run on both objects before.
    if (!ps.m_pCenter || !pd.m_pCenter)
        return kFailed;
    const float sign = sourceIndex < 0 ? -1.0f : 1.0f, dirSign = destIndex < 0 ? -1.0f : 1.0f;
    const float srcP[3] = {ps.m_pCenter->x, ps.m_pCenter->y, ps.m_pCenter->z};
    const float dstP[3] = {pd.m_pCenter->x, pd.m_pCenter->y, pd.m_pCenter->z};
    const float srcN[3] = {sign * ps.m_Normal[0], sign * ps.m_Normal[1], sign * ps.m_Normal[2]};
    const float dstD[3] = {dirSign * pd.m_Direction[0], dirSign * pd.m_Direction[1], dirSign * pd.m_Direction[2]};
    return m_pMathCore->ComputeTransformBetweenVectorPairs(srcP, dstP, srcN, pd.m_Normal, ps.m_Direction, dstD, R, t) ==
                   0
               ? 0
               : kFailed;
}

// Appends to the cloud without clearing it, so callers that want only the moved points clear it
// first. The pointers must not lead into the cloud itself, because growing it can move its
// storage.
void CIOMeshFeatures::TransformPointList(const std::vector<CORVAPt*>& points, CObjPtCloud& cloud, const float* R,
                                         const float* t) const
{
    const CORVAScanTransform motion(R, t);
    cloud.ReservePoints(cloud.GetNumPoints() + static_cast<int>(points.size()));
    for (const CORVAPt* p : points) {
        CORVAPt copy = *p;
        motion.Apply(copy);
        cloud.AddPoint(copy);
    }
    cloud.ComputeBoundingBox();
}

// Delivers pointers, not copies, so the list is to be used before the cloud changes. The grid cell
// is three average spacings wide (0.6 for a spacing of 0.2); when no spacing is known the radius
// takes its place. Without a grid the list stays empty.
void CIOMeshFeatures::CollectNeighbours(CObjPtCloud& cloud, const CORVAPt& centre, float radius,
                                        std::vector<CORVAPt*>& out)
{
    out.clear();
    const float spacing = cloud.GetAveragePointDistance();
    const CORVACloudGrid* grid = cloud.GetCloudGrid(kGridSpacings * (spacing > 0.0f ? spacing : radius));
    if (grid)
        grid->GetPointsInRadius(centre.x, centre.y, centre.z, out, radius);
}

// Rates the motion proposed by one pattern pair by moving the whole source cloud and counting
// matches with this object's feature points. A radius above 0 first refines the motion on the
// source points around the pattern's centre. The source cloud must not be m_PatternPts, which is
// cleared on the way.
int CIOMeshFeatures::EvaluateFeaturePair(CIOMeshFeatures& source, CObjPtCloud& sourceCloud, int sourceIndex,
                                         int destIndex, float radius, float& error)
{
    error = 0.0f;
    float R[9], t[3];
    if (ComputePatternTransform(source, sourceIndex, destIndex, R, t) != 0)
        return kFailed;
    if (radius > 0.0f) {
        const int s = sourceIndex < 0 ? Reversed(sourceIndex) : sourceIndex;
        CollectNeighbours(sourceCloud, *source.m_Patterns[static_cast<size_t>(s)].m_pCenter, radius, m_Neighbours);
        m_PatternPts.Clear();
        for (const CORVAPt* p : m_Neighbours)
            m_PatternPts.AddPoint(*p);
        m_PatternPts.ComputeBoundingBox();
        // The result may be ignored: a failed refinement leaves R and t as they were, and the
        // unrefined motion is rated instead.
        RefineByFixPoints(m_PatternPts, m_FeaturePts, R, t);
    }
    // The same scratch cloud held the neighbours for the refinement and now takes the moved source
    // points.
    m_PatternPts.Clear();
    for (const CORVAPt& p : sourceCloud.m_vPoints) {
        CORVAPt copy = p;
        CORVAScanTransform(R, t).Apply(copy);
        m_PatternPts.AddPoint(copy);
    }
    m_PatternPts.ComputeBoundingBox();
    return CountMatches(m_PatternPts, m_FeaturePts, error);
}

// Rates the pair on the given points only and without refinement. They must not lie in
// m_PatternPts, which is emptied before they are read.
int CIOMeshFeatures::EvaluatePatternPair(CIOMeshFeatures& source, const std::vector<CORVAPt*>& points, int sourceIndex,
                                         int destIndex, float& error)
{
    error = 0.0f;
    float R[9], t[3];
    if (ComputePatternTransform(source, sourceIndex, destIndex, R, t) != 0)
        return kFailed;
    m_PatternPts.Clear();
    TransformPointList(points, m_PatternPts, R, t);
    return CountMatches(m_PatternPts, m_FeaturePts, error);
}

// The motion is refined on the reference points but rated on the other list, so a few points can
// steer the fit while a larger set judges it.
int CIOMeshFeatures::EvaluatePatternPairRefined(CIOMeshFeatures& source, const std::vector<CORVAPt*>& points,
                                                const std::vector<CORVAPt*>& referencePoints, int sourceIndex,
                                                int destIndex, float& error)
{
    error = 0.0f;
    float R[9], t[3];
    if (ComputePatternTransform(source, sourceIndex, destIndex, R, t) != 0)
        return kFailed;
    CObjPtCloud reference;
    for (const CORVAPt* p : referencePoints)
        reference.AddPoint(*p);
    reference.ComputeBoundingBox();
    RefineByFixPoints(reference, m_FeaturePts, R, t);
    m_PatternPts.Clear();
    TransformPointList(points, m_PatternPts, R, t);
    return CountMatches(m_PatternPts, m_FeaturePts, error);
}

// R and t are both the starting motion and the result, and are written only on success. The pairs
// are formed once, from the starting motion, so a start that leaves the points farther than
// kMatchRadius from their partners finds nothing to work with.
int CIOMeshFeatures::RefineByFixPoints(const CObjPtCloud& cloud, CObjPtCloud& target, float* R, float* t)
{
    const CORVAScanTransform motion(R, t);
    CObjPtCloud moved, found;
    if (target.GetNumPoints() > 0) {
        const CORVACloudGrid* grid = target.GetCloudGrid(kMatchRadius);
        for (const CORVAPt& p : cloud.m_vPoints) {
            CORVAPt copy = p;
            motion.Apply(copy);
            const CORVAPt* q = grid ? grid->FindNearestPointWithMark(copy.x, copy.y, copy.z, copy.tag, kMatchRadius)
                                    : nullptr;
            if (!q)
                continue;
            // Both clouds grow together, so equal indices form a pair.
            moved.AddPoint(copy);
            found.AddPoint(*q);
        }
    }
    // The adjustment needs three pairs to fix a rigid motion; with fewer it
    // would hand back an arbitrary one as a success.
    float twelve[12];
    bool failed = moved.GetNumPoints() < 3;
    if (!failed) {
        moved.ComputeBoundingBox();
        found.ComputeBoundingBox();
        m_FixPtMatching.m_Adjustment.m_nIterationLimit = m_FixPtIterations;
        failed = m_FixPtMatching.PreRegister(moved, found, false, twelve, 0, false) != 0;
        for (int k = 0; k < 12 && !failed; ++k)
            failed = !std::isfinite(twelve[k]);
    }
    if (failed) {
        if (m_pMonitor)
            m_pMonitor->Log("Fix point matching failed!\n");
        return kFailed;
    }
    // The adjustment was computed on points already moved, so it has to act after the starting
    // motion.
    const CORVAScanTransform refined = CORVAScanTransform::FromMatcher(twelve).After(motion);
    std::copy(refined.R, refined.R + 9, R);
    std::copy(refined.t, refined.t + 3, t);
    return 0;
}

// R and t carry the source mesh onto this object, but the registration moves points onto a mesh.
// The samples are therefore taken back to the source by the inverse motion and registered there,
// and the correction is inverted again. R and t change only when at least the first run succeeds.
int CIOMeshFeatures::RefineByBestFit(CObjTriMesh& sourceMesh, float* R, float* t, float* meanDistance)
{
    if (m_SamplePts.GetNumPoints() == 0 || sourceMesh.GetNumTriangles() == 0)
        return kFailed;
    sourceMesh.ComputeAverageEdgeLength();
    const float edge = sourceMesh.GetAverageEdgeLength();
    sourceMesh.ComputeBoundingBox();
    sourceMesh.GetMeshGrid(kGridSpacings * edge);

    // One registration of 20 iterations slides along the teeth more slowly
    // than the scans need: it runs again from its own result while that
    // brings the mean distance down by more than 0.5 %. On scans smoothed
    // as the merge tool smooths them, the last tenths of a millimetre take
    // up to twenty runs.
    constexpr int kMaxRuns = 30;
    // After a mean of 0.1000 the limit is 0.0995: a run reaching 0.0990 is followed by another,
    // one reaching 0.0996 is the last.
    constexpr float kProgress = 0.995f;
    CORVAScanTransform motion(R, t);
    float previous = -1.0f;
    int runs = 0;
    for (; runs < kMaxRuns; ++runs) {
        // Each run starts from the original samples and the total motion, so rounding does not
        // pile up in the points.
        CObjPtCloud samples(m_SamplePts);
        MoveCloud(samples, motion.Inverse());
        // Drops the average that MoveCloud carried over, so that it is determined for the moved
        // copy.
        samples.m_fAvgPointDistance = -1.0f;
        const float spacing = samples.GetAveragePointDistance();
        if (!(spacing > 0.0f))
            break;
        float twelve[12];
        float average = 0.0f;
        int pairs = 0;
        const std::vector<CORVAObject*> measured{&samples};
        // The spacing divides the search distance, hence the check above. With an edge of 0.3 and
        // a spacing of 0.2 the factor is 5 * 0.3 / 0.2 = 7.5.
        if (m_RegiMatching.BestFitRegistration(&sourceMesh, measured, 5.0f * edge / spacing, m_SamplePts.GetNumPoints(),
                                               20, 3, false, false, twelve, average, pairs) != 0 ||
            !std::all_of(twelve, twelve + 12, [](float v) { return std::isfinite(v); }))
            break;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Registration result: %f mm, %d corresponding points\n", static_cast<double>(average),
                                  pairs);
        // With samples s' = M^-1 s and T the registration, T s' lies on the source mesh. The way
        // from the source to this object is therefore T^-1 first, then M.
        motion = motion.After(CORVAScanTransform::FromRegistration(twelve).Inverse());
        if (meanDistance)
            *meanDistance = average;
        // The motion is already updated here, so the last run counts even when it gained little.
        if (previous >= 0.0f && average > kProgress * previous)
            break;
        previous = average;
    }
    // Zero runs means that the first one broke off. A later failure keeps the motion reached until
    // then and still reports success.
    if (runs == 0)
        return kFailed;
    std::copy(motion.R, motion.R + 9, R);
    std::copy(motion.t, motion.t + 3, t);
    return 0;
}

// Feature points and sample points are merged independently, each with its own rule for what is
// already present. An empty set takes over the other's data whole. The other object is only read.
void CIOMeshFeatures::MergeFeatures(CIOMeshFeatures& other)
{
    if (m_FeaturePts.GetNumPoints() == 0) {
        m_FeaturePts = other.m_FeaturePts;
        m_FitValues = other.m_FitValues;
        m_Directions = other.m_Directions;
        m_Curvatures = other.m_Curvatures;
        m_Patterns = other.m_Patterns;
        // The copied patterns still point at the other object's points; equal counts make this
        // call just redirect the centres.
        BuildPatterns();
        if (m_pMonitor)
            m_pMonitor->LogFormat("Copied %d feature points\n", m_FeaturePts.GetNumPoints());
    } else if (other.m_FeaturePts.GetNumPoints() > 0) {
        const float spacing = m_FeaturePts.GetAveragePointDistance();
        const CORVACloudGrid* grid = m_FeaturePts.GetCloudGrid(kGridSpacings * (spacing > 0.0f ? spacing : 1.0f));
        // New points are collected aside, so each candidate is compared only with the points
        // present before the merge. Close neighbours within the other set do not displace each
        // other, and the grid is not disturbed during the search.
        std::vector<CORVAPt> added;
        const int before = m_FeaturePts.GetNumPoints();
        for (size_t i = 0; i < other.m_FeaturePts.m_vPoints.size(); ++i) {
            const CORVAPt& p = other.m_FeaturePts.m_vPoints[i];
            if (grid && grid->FindNearestPointWithMark(p.x, p.y, p.z, p.tag, kMatchRadius))
                continue;
            added.push_back(p);
            CFeaturePattern pattern = i < other.m_Patterns.size() ? other.m_Patterns[i] : CFeaturePattern();
            // Without a pattern in the other set, the normal comes from the point itself and the
            // direction keeps its default.
            if (i >= other.m_Patterns.size()) {
                pattern.m_Normal[0] = p.nx;
                pattern.m_Normal[1] = p.ny;
                pattern.m_Normal[2] = p.nz;
            }
            m_Patterns.push_back(pattern);
        }
        if (!added.empty()) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Merging %d feature points with %d new, result %d feature points\n", before,
                                      static_cast<int>(added.size()), before + static_cast<int>(added.size()));
            for (const CORVAPt& p : added)
                m_FeaturePts.AddPoint(p);
            // The grids and the average spacing describe the set before the merge and must not
            // serve later searches.
            m_FeaturePts.DeleteSearchGrids();
            m_FeaturePts.m_fAvgPointDistance = -1.0f;
            m_FeaturePts.ComputeBoundingBox();
            BuildPatterns();
        }
    }

    if (m_SamplePts.GetNumPoints() == 0) {
        m_SamplePts = other.m_SamplePts;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Copied %d sample points\n", m_SamplePts.GetNumPoints());
        return;
    }
    if (other.m_SamplePts.GetNumPoints() == 0)
        return;
    const float rad = m_SamplePts.GetAveragePointDistance();
    const CORVACloudGrid* grid = m_SamplePts.GetCloudGrid(kGridSpacings * (rad > 0.0f ? rad : 1.0f));
    std::vector<const CORVAPt*> added;
    // Samples have no tag test: one closer than the average spacing to an existing sample adds no
    // coverage and is left out. With rad = 0.5 a sample 0.3 away is dropped and one 0.8 away is
    // added.
    for (const CORVAPt& p : other.m_SamplePts.m_vPoints)
        if (!grid || !grid->FindNearestPoint(p.x, p.y, p.z, rad))
            added.push_back(&p);
    const int before = m_SamplePts.GetNumPoints();
    if (m_pMonitor) {
        m_pMonitor->LogFormat("rad = %.6f\n", static_cast<double>(rad));
        m_pMonitor->LogFormat("Merging %d sample points with %d new, result %d sample points\n", before,
                              static_cast<int>(added.size()), before + static_cast<int>(added.size()));
    }
    if (added.empty())
        return;
    for (const CORVAPt* p : added)
        m_SamplePts.AddPoint(*p);
    m_SamplePts.DeleteSearchGrids();
    m_SamplePts.ComputeBoundingBox();
    m_SamplePts.m_fAvgPointDistance = -1.0f;
}
