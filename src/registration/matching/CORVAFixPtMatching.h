#pragma once
// Pre-registration by corresponding points: the i-th point of the source
// cloud belongs to the i-th point of the destination (picked in the same
// order on two scans). A closed-form start from the first two pairs and the
// pair farthest from their axis, then a least-squares refinement of all
// pairs; a step that would make the pair distance worse is dropped.
//
// Transform out: 12 floats, the rotation column by column, then t;
// p' = R·p + t maps source coordinates onto the destination.
//
// Lives on the caller's stack for one operation; user-interface thread.

#include <cstdint>

#include "registration/matching/CORVAMultiMatching.h"

class CObjPtCloud;

class CORVAFixPtMatching : public CORVAMultiMatching {
public:
    static constexpr int32_t kNoStartTransform = -3;

    // Show off, log on.
    CORVAFixPtMatching();
    ~CORVAFixPtMatching() override;

    // 0, or -3 when the start transform is asked for and cannot be built
    // (different point counts, fewer than 3 points, coinciding first points,
    // every further pair on an axis); on -3 `transform` is not written.
    // lockBits hold the source's parameters (56 keeps the rotations); the
    // start transform is used only with lockBits 0.
    int32_t PreRegister(const CObjPtCloud& source, const CObjPtCloud& destination, bool log, float* transform,
                        uint8_t lockBits, bool useStartTransform);
    // √(Σ|s_i − d_i|² / n); 0 when the counts differ or are 0.
    float ComputePairDistance(const CObjPtCloud& source, const CObjPtCloud& destination) const;
    // Rotation row by row and translation turning the source's axis S0→S1
    // onto D0→D1 and then about it onto the farthest further pair. 0, or -1
    // (outputs unwritten).
    int32_t ComputeStartTransform(const CObjPtCloud& source, const CObjPtCloud& destination, float* R, float* t) const;
    // The point-pair pre-registration of document objects through the
    // dialog "Pre-registration using selected points" ("Delete partial
    // clouds" preset on), in one undo step "Pre-Registration": the source
    // cloud and the objects chosen to move along replaced by moved copies
    // "Pre-Registrated" (clouds, meshes, lines, indexed clouds), or the two
    // picked clouds taken out when the dialog says so. 0, -2 on Cancel, or
    // the failure of PreRegister (nothing changed). Defined with the dialog
    // (alignment/CORVAFixPtMatching_SelectedPoints.cpp).
    int32_t PreRegisterSelectedPoints();
};
