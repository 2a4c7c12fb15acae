#pragma once
// Undercut runs of a prepared stump along the radial slices of the stump
// detection. In every slice the profile (x the distance from the axis, y
// the height, stored from the top downwards) is followed down; where it
// turns back towards the axis by at least 0.05 mm and comes out again the
// recess is marked by a pair in the slice's UndercutCloud: point 2k the
// upper mouth U (a copy of the profile point where the profile began to
// recede), point 2k + 1 the lower point L at the same x below it. U's tag
// is 1 while the pair is free and 3 once a run holds it. Pairs of
// neighbouring slices whose height intervals overlap are linked into runs
// around the stump; a run of more than 4 slices is handed back as two
// clouds (upper points, lower points) in the detection's coordinates, point
// j coming from slice (first + j) mod N. The upper cloud holds the first
// slice in its object tag; the lower cloud's stays -1.
//
// A stack object of one FindUndercuts call; user-interface thread only.

#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLSlice.h"

class CORVAPLUndercuts : public CORVABase {
public:
    // A recess counts from this depth on (millimetres).
    static constexpr float MinDepth = 0.05f;
    // A run counts with more than this many slices.
    static constexpr int MinRunSlices = 4;
    // U's tag while its pair is free, and once a run holds it.
    static constexpr int32_t FreePair = 1;
    static constexpr int32_t LinkedPair = 3;

    CORVAPLUndercuts();
    ~CORVAPLUndercuts() override;

    // Per run appends the upper and then the lower cloud to `runs` (the
    // caller owns them). The slices keep their pairs (slice frame, normals
    // normalised) and the profile tags 1 of recess starts; a second call
    // appends further pairs. 0 (an empty `runs` means no run reached 5
    // slices).
    int FindUndercuts(std::vector<CORVAPLSlice>& slices, std::vector<std::unique_ptr<CObjPtCloud>>& runs);

    // Marks the recesses of one slice's profile; the number of pairs now in
    // its undercut cloud. A slice without a profile or with fewer than two
    // points gains none.
    int FindSliceUndercuts(CORVAPLSlice& slice);
    // Turns every pair normal towards the axis, rising at most 5 degrees or
    // falling at most 45 degrees, with no z component.
    void NormalizeUndercutNormals();
    int LinkUndercutRuns(std::vector<std::unique_ptr<CObjPtCloud>>& runs);
    // The run through pair `pair` of slice `slice` (its U already tagged 3)
    // into the two clouds; their point count.
    int TraceUndercutRun(int slice, int pair, CObjPtCloud& upper, CObjPtCloud& lower);
    // Takes the first free pair of the slice whose [yL, yU] overlaps
    // [lowerHeight, upperHeight]: its U is tagged 3 and both are copied
    // out. 0, or -1 with none.
    int FindLinkedUndercut(int slice, float upperHeight, float lowerHeight, CORVAPt& upper, CORVAPt& lower);
    int TransformRunsToDetectionFrame(std::vector<std::unique_ptr<CObjPtCloud>>& runs);

    // The two searches of TraceUndercutRun, from the last pair of the lists
    // (which start with the run's first pair): forward appends the pairs of
    // slice + 1, slice + 2, ...; backward those of slice - 1, slice - 2, ...
    // and returns the run's first slice, the slice of the last pair it
    // appended (`slice` itself when it appended none).
    void TraceRunForward(std::vector<CORVAPt>& upper, std::vector<CORVAPt>& lower, int slice);
    int TraceRunBackward(std::vector<CORVAPt>& upper, std::vector<CORVAPt>& lower, int slice);

private:
    int SliceCount() const { return m_pSlices ? static_cast<int>(m_pSlices->size()) : 0; }

    // The detection's slices during FindUndercuts (not owned).
    std::vector<CORVAPLSlice>* m_pSlices = nullptr;
};
