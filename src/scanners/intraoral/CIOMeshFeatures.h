#pragma once
// Curvature feature patterns of a scanned tooth surface, and the automatic
// alignment of one intraoral scan onto the scans placed before it.
//
// A feature point is a sharply convex (tag 1, "convex") or concave (tag 0,
// "concav") place of the surface (CORVACurvatures::FindFeaturePoints). Its
// pattern is the local frame there: the fold's bisector as normal and the
// direction across the fold. Two scans of the same teeth are aligned by
// laying source patterns onto destination patterns of the same type, keeping
// the pairs whose frames bring the most feature points into agreement,
// refining the winner by the corresponding feature points
// (CORVAFixPtMatching: those of the winning pattern, then those of the
// whole overlap) and then by a best fit of the surfaces (CORVARegiMatching).
//
// Transforms are rotations row by row with a translation, p -> R·p + t
// (CORVAScanTransform); the one found carries the source onto the
// destination.
//
// Pattern indices in the transforms of a pair: i >= 0 is pattern i as stored,
// a negative index n is pattern ~n (that is -n - 1) with its destination
// direction (or, for a source index, its normal) reversed, so that the
// first pattern can be reversed too (Reversed(0) is -1).
//
// Distances in millimetres. The merge tool holds two instances, the scan
// being added (the source) and the features of all scans placed so far (the
// destination). User-interface thread; the pattern evaluation runs on
// several threads inside and its result does not depend on their number.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVAFixPtMatching.h"
#include "registration/matching/CORVARegiMatching.h"

class CObjTriMesh;
class CORVAQTrafo;

class CIOMeshFeatures : public CORVABase {
public:
    class CFeaturePattern : public CORVABase {
    public:
        CFeaturePattern();
        ~CFeaturePattern() override;
        // The pattern's type: the mark of its centre (0 concave, 1 convex).
        int Type() const { return m_pCenter ? m_pCenter->tag : -1; }

        // The feature point in the owner's feature cloud (same index).
        CORVAPt* m_pCenter = nullptr;
        float m_Normal[3] = {0.0f, 0.0f, 1.0f};
        float m_Direction[3] = {1.0f, 0.0f, 0.0f};
        float m_Curvature = 0.0f;
    };

    // A candidate pair of MatchFeatures. Better: more matched points; with
    // equal counts the smaller error.
    struct CandidateRecord {
        int32_t source = 0;
        int32_t dest = 0;     // negative: the destination direction reversed (see above)
        float error = 0.0f;   // mean squared distance of the matched points
        int32_t matches = 0;
        int32_t tried = 0;
        bool IsBetterThan(const CandidateRecord& other) const
        {
            return matches != other.matches ? matches > other.matches : error < other.error;
        }
    };

    static constexpr int kFailed = -1;
    // The values the callers pass to ComputeFeatures.
    static constexpr float kFeatureSpacing = 0.3f;
    static constexpr float kConvexThreshold = 1.5f;
    static constexpr float kConcaveThreshold = -1.5f;
    // Resolution of the surface samples.
    static constexpr float kSampleResolution = 1.5f;
    // Source patterns drawn, candidates kept per source pattern and overall.
    static constexpr int kDrawnPatterns = 40;
    static constexpr int kBestPerSource = 5;
    static constexpr int kBestOverall = 50;
    // Feature points around a pattern centre, the least a pattern needs.
    static constexpr float kPatternRadius = 2.0f;
    static constexpr int kMinPatternPoints = 5;
    // Two feature points of one type closer than this correspond.
    static constexpr float kMatchRadius = 0.3f;
    // The mean distance of the surfaces after the best fit (mm) beyond which
    // a placement is refused: half the distance at which feature points
    // correspond. Two scans of the same teeth laid on each other meet within
    // their noise, hundredths of a millimetre; laid on by a false pairing,
    // the fit ends among the wrong teeth at about the reach of its search,
    // 0.2 mm and more.
    static constexpr float kMaxFitDistance = 0.5f * kMatchRadius;

    // The index of pattern i reversed (and back): ~i.
    static constexpr int Reversed(int index) { return ~index; }

    CIOMeshFeatures();
    ~CIOMeshFeatures() override;
    CIOMeshFeatures(const CIOMeshFeatures&) = delete;
    CIOMeshFeatures& operator=(const CIOMeshFeatures&) = delete;

    // Empties everything, finds the feature points of the mesh and samples
    // it at 1.5 mm into m_SamplePts; logs the counts. Patterns are not built.
    // 0, or -1 for a mesh without triangles (everything stays empty).
    int ComputeFeatures(CObjTriMesh& mesh, float spacing, float convexThreshold, float concaveThreshold);
    // One pattern per feature point; when the list did not grow only the
    // centres are renewed (after MergeFeatures).
    void BuildPatterns();
    // Called on the destination: the transform that lays `source` (computed
    // on sourceMesh) onto this set, into R (row by row) and t. 0, or -1 when
    // the source has no feature points, no candidate pair is found or the
    // refinement by corresponding points fails (R, t then hold the unrefined
    // winner when there was one), and -1 too when the best fit of the
    // surfaces ends farther apart than kMaxFitDistance on average: the
    // winning pair was a false one (R, t then hold that placement). Marks
    // sourceMesh's vertices with the coverage (1 covered by this set's
    // samples, else 0).
    int MatchFeatures(CObjTriMesh& sourceMesh, CIOMeshFeatures& source, float* R, float* t);
    // Feature, display and sample points moved (normals rotated); pattern
    // normals and directions rotated.
    void Transform(const float* R, const float* t);
    void TransformByTrafo(const CORVAQTrafo& trafo);
    // Called on the destination with an aligned source: its new feature
    // points (no point of the same type within 0.3 here), their patterns and
    // its new sample points are added.
    void MergeFeatures(CIOMeshFeatures& other);
    // Diagnostic report of an alignment to the log; only scratch data change.
    void EvaluateAlignment(CIOMeshFeatures& source);

    // Points of `cloud` with a point of the same mark in `target` within 0.3
    // (through the target's grid of cell 0.3); error = their mean squared
    // distance (0 when none).
    int CountMatches(const CObjPtCloud& cloud, CObjPtCloud& target, float& error);
    // The transform carrying the source pattern onto the destination pattern
    // (indices as above). 0, or -1 when a frame is degenerate or an index
    // lies outside (R, t unwritten).
    int ComputePatternTransform(const CIOMeshFeatures& source, int sourceIndex, int destIndex, float* R,
                                float* t) const;
    // Appends a moved copy of each point (colour and mark kept), then the
    // bounding box.
    void TransformPointList(const std::vector<CORVAPt*>& points, CObjPtCloud& cloud, const float* R,
                            const float* t) const;
    // Matches of the whole source cloud against m_FeaturePts under the
    // pattern transform, refined first when radius > 0 by the source feature
    // points within radius of the source centre. -1 when the pattern
    // transform cannot be formed.
    int EvaluateFeaturePair(CIOMeshFeatures& source, CObjPtCloud& sourceCloud, int sourceIndex, int destIndex,
                            float radius, float& error);
    int EvaluatePatternPair(CIOMeshFeatures& source, const std::vector<CORVAPt*>& points, int sourceIndex,
                            int destIndex, float& error);
    int EvaluatePatternPairRefined(CIOMeshFeatures& source, const std::vector<CORVAPt*>& points,
                                   const std::vector<CORVAPt*>& referencePoints, int sourceIndex, int destIndex,
                                   float& error);
    // The transform improved by the corresponding points of cloud and target
    // (same mark, within 0.3 once moved). 0, or -1 (R, t unchanged).
    int RefineByFixPoints(const CObjPtCloud& cloud, CObjPtCloud& target, float* R, float* t);
    // The transform improved by a best fit of this set's sample points onto
    // the source mesh (runs of 20 iterations, repeated from their own result
    // while the mean distance still falls by more than 0.5 %, at most 30);
    // unchanged when the first run fails. 0 or -1; on 0 the last run's mean
    // distance of corresponding points into *meanDistance when given.
    int RefineByBestFit(CObjTriMesh& sourceMesh, float* R, float* t, float* meanDistance = nullptr);

    CObjPtCloud m_FeaturePts;
    CObjPtCloud m_DisplayPts;
    std::vector<float> m_FitValues;
    std::vector<float> m_Directions;
    std::vector<float> m_Curvatures;
    CObjPtCloud m_PatternPts;
    std::vector<CORVAPt*> m_Neighbours;
    CORVAFixPtMatching m_FixPtMatching;
    CORVARegiMatching m_RegiMatching;
    CORVAPtCloudFunc m_CloudFunc;
    CObjPtCloud m_SamplePts;
    std::vector<CFeaturePattern> m_Patterns;

private:
    // The feature points of `cloud` within radius of the point (its grid of
    // cell 3 × average distance), into out.
    void CollectNeighbours(CObjPtCloud& cloud, const CORVAPt& centre, float radius, std::vector<CORVAPt*>& out);
    // Iteration limit of the fixed-point refinement while a matching runs.
    int m_FixPtIterations = 20;
};
