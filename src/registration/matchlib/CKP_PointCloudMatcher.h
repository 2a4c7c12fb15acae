#pragma once
// The multi-cloud matcher: registers an ordered sequence of indexed point
// clouds (kind 17) of the document to one another at once. The first cloud
// stays where it is; every other one gets a rigid transform
// T(p) = Rz(g) Ry(b) Rx(a) p + t. In every outer iteration the grid sample of
// each cloud is projected onto the tangent planes of its predecessor (the
// circular variant also projects the first cloud's sample onto the last
// cloud's planes), and all transforms are solved together by Gauss-Newton on
// the sum of squared distances between samples and their projections.
// MatchClouds replaces each cloud in the document by a transformed copy with
// the status "Matched", in the undo step "Matching".
//
// Parameter vectors hold 6 (n - 1) floats: cloud k (k >= 1) owns tx, ty, tz,
// a, b, g (radians) from 6 (k - 1). Result arrays hold 12 (n - 1) floats:
// cloud k owns the three columns of its rotation, then its translation, from
// 12 (k - 1).
//
// User-interface thread only; the matcher keeps nothing between runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"

class CKP_MatchData;
class CKP_Matrix;
class CKP_PointCloud;
class CKP_Vector;

class CKP_PointCloudMatcher : public CORVABase {
public:
    CKP_PointCloudMatcher();
    ~CKP_PointCloudMatcher() override;
    CKP_PointCloudMatcher(const CKP_PointCloudMatcher&) = delete;
    CKP_PointCloudMatcher& operator=(const CKP_PointCloudMatcher&) = delete;

    // The whole run on the document for the clouds named by `ids`, in order:
    // 0, or -1 when the matching stopped (fewer than two ids, an id that
    // names no indexed point cloud: nothing changed; too few correspondences
    // in the first iteration: the undo step "Matching" was begun, the
    // objects are unchanged). The monitor's logging is off while it matches
    // and restored on every exit.
    int MatchClouds(const std::vector<int32_t>& ids, int sampleSize, float planeRadiusFactor,
                    float distanceThresholdFactor, int circular, int planeStep);

    // The outer loop: 0 when a result was written, -1 when the first outer
    // iteration already lacked correspondences.
    int MatchSequential(CKP_MatchData* data, float* result);
    int MatchCircular(CKP_MatchData* data, float* result);

    // Gauss-Newton over the pairs (one foot-point and one sample cloud per
    // entry; entry 0 null in mode 0, sequential; mode 1 is circular): the
    // smallest average squared distance reached, whose parameters are left
    // in `parameters` (6 (entries - 1) elements).
    float SolveGaussNewton(const std::vector<CKP_PointCloud*>& footPoints, const std::vector<CKP_PointCloud*>& samples,
                           int mode, CKP_Vector& parameters);
    // The normal equations A d = g of the pairs at `parameters`; returns the
    // average squared distance there.
    float BuildNormalEquations(const std::vector<CKP_PointCloud*>& footPoints,
                               const std::vector<CKP_PointCloud*>& samples, const CKP_Vector& parameters, int mode,
                               CKP_Matrix& A, CKP_Vector& g);
    // d T / d (tx, ty, tz, a, b, g) at each point (x, y, z of every point in
    // turn): 3N rows, 6 columns, for the six parameters `parameters`.
    void ComputeJacobian(const CKP_Vector& points, const CKP_Vector& parameters, CKP_Matrix& J);
    // R = Rz(g) Ry(b) Rx(a) into the 3 x 3 `R`.
    void MakeRotation(float a, float b, float g, CKP_Matrix& R);
    // Moves the grid samples and planes of entries 1 ... n - 1 by their
    // transforms (boxes recomputed); entry 0 never moves.
    void ApplyTransforms(CKP_MatchData* data, const CKP_Vector& parameters);
    // The transforms of the history items 0 ... index composed, into the
    // result array, for `moved` clouds.
    void ComposeResult(int moved, const std::vector<std::unique_ptr<CKP_Vector>>& history, int index, float* result);
    // residual_j = T_a(A_j) - T_b(B_j) (an absent set is the identity);
    // returns the sum of squares.
    float ComputePairResidual(const CKP_Vector& A, const CKP_Vector* a, const CKP_Vector& B, const CKP_Vector* b,
                              CKP_Vector& residual);
    // The coordinates of the cloud's points in order into `out` (flag 1:
    // only those tagged 3), as many as fit; returns the number of points
    // written.
    int CopyPositions(CKP_PointCloud* cloud, CKP_Vector& out, int flag);

private:
    int MatchRing(CKP_MatchData* data, float* result, int mode);

    CKP_MatchData* m_pMatchData = nullptr;
};
