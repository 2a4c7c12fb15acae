#pragma once
// Alignment of in-ear scans (band meshes). A scan is taken along a known scan
// direction, so it is placed onto already aligned scans by shooting lines
// along that direction: random surface points of the scan pair with the
// points where their lines meet the reference surface, and the pairs give a
// translation (the rotations are held). Commands 33403 "Align InEar-Scan"
// (onto chosen reference meshes along the view direction), 33421
// "Meta-Align InEar-Scans" (a series, each scan onto the one before along its
// own scan direction) and 33428 "Best-Fit Matching" (all scans at once with
// the multi-cloud matcher).
//
// Transform arrays of the matchers: 12 floats, the rotation column by column
// (element (row, col) at col·3 + row), then the translation; p -> R·p + t.
//
// Created on the stack. User-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAInEarAlign : public CORVABase {
public:
    static constexpr int SampleCount = 500;
    static constexpr int MinPairs = 10;
    // Largest angle between a sample's normal and its hit triangle's (rad).
    static constexpr float MaxNormalAngle = 0.7853982f;
    // Translation only: bits 3-5 hold the rotations.
    static constexpr uint8_t TranslationOnlyLock = 0x38;

    CORVAInEarAlign();
    ~CORVAInEarAlign() override;

    // Moves the scan onto the references along `direction` (unit vector).
    // frameOnly clear: the empty result receives the moved scan; set: an
    // unmoved copy of the scan with the transform as its frame. 0, or -1
    // (result untouched) with fewer than 10 pairs or a failed registration.
    int AlignToReferences(CObjTriMesh& scan, const std::vector<CObjTriMesh*>& references, int samples,
                          const float* direction, CObjTriMesh& result, bool frameOnly);
    // Pairs each sample (in order) with the nearer hit of its line along
    // ±direction on the reference, when the normals differ by at most
    // MaxNormalAngle; needs the reference's mesh grid.
    void CastSampleRays(const CObjPtCloud& samples, CObjTriMesh& reference, CObjPtCloud& scanPairs,
                        CObjPtCloud& referencePairs, const float* direction);
    // Sampling, merging of the references and ray pairing of
    // AlignToReferences. The number of pairs.
    int CollectRayPairs(CObjTriMesh& scan, const std::vector<CObjTriMesh*>& references, int samples,
                        const float* direction, CObjPtCloud& scanPairs, CObjPtCloud& referencePairs);
    // The registration of the pairs into the 12 floats, rotations held when
    // lockRotation is set. 0, or the registration's negative result.
    int PreRegisterPairs(const CObjPtCloud& scanPairs, const CObjPtCloud& referencePairs, bool lockRotation,
                         float* transform);
    // Samples every selected mesh, matches the samples and appends one moved
    // copy per mesh, in selection order, to the empty result list (the caller
    // owns them). 0, or -1 with nothing appended.
    int MatchAllScans(const std::vector<CORVAObject*>& selection, std::vector<CObjTriMesh*>& results);

    // ---- commands -----------------------------------------------------------------

    // 33403: the scan replaced by its aligned copy "Aligned"; a failure shows
    // "Error aligning <name>".
    void AlignInEarScan(CORVAObject* scan, const std::vector<CORVAObject*>& references);
    // 33421: every selected scan after the first aligned onto the last one
    // aligned before it and the copies placed by their composed frames.
    void MetaAlignInEarScans(const std::vector<CORVAObject*>& selection);
    // 33428: every selected mesh replaced by its matched copy "Matched".
    void BestFitMatching(const std::vector<CORVAObject*>& selection);
};
