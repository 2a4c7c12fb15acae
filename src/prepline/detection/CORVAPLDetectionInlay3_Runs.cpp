// The cyclic runs of curve slices of one type, and the invalid runs between
// two runs of one type analysed again as that type.

#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"

// Splits the closed ring of slices into runs of equal State and links each valid run to its valid
// neighbours. With X for SliceInvalid, the states A A X B A first give A 0-1, X 2, B 3 and A 4.
// The last run joins the first, which becomes from 4, to 1, count 3, so from may exceed to. Runs A
// and B then name each other as pre and post, across X.
void CORVAPLDetectionInlay3::BuildTypeRuns(const std::vector<CORVAPLInlaySlice>& slices,
                                           std::vector<LinkedTypeRun>& runs)
{
    runs.clear();
    const int n = static_cast<int>(slices.size());
    if (n == 0)
        return;
    int from = 0;
    // The loop goes one step past the last slice so that the final run is closed as well.
    for (int i = 1; i <= n; ++i) {
        if (i < n && slices[static_cast<size_t>(i)].State == slices[static_cast<size_t>(from)].State)
            continue;
        LinkedTypeRun run;
        run.from = from;
        run.to = i - 1;
        run.count = i - from;
        run.type = slices[static_cast<size_t>(from)].State;
        runs.push_back(run);
        from = i;
    }
    // A single run has no neighbours, so its links keep their defaults. Past this point at least
    // two runs remain, since a merge of last and first needs three.
    if (runs.size() == 1)
        return;
    if (runs.back().type == runs.front().type) {
        runs.front().from = runs.back().from;
        runs.front().count += runs.back().count;
        runs.pop_back();
    }
    const int count = static_cast<int>(runs.size());
    const auto at = [&](int j) -> const LinkedTypeRun& {
        return runs[static_cast<size_t>(((j % count) + count) % count)];
    };
    const auto index = [count](int j) { return ((j % count) + count) % count; };
    for (int j = 0; j < count; ++j) {
        LinkedTypeRun& run = runs[static_cast<size_t>(j)];
        if (run.type == SliceInvalid)
            continue;
        // Neighbouring runs differ in type, so the run behind an invalid one is valid and one step
        // of skipping is enough. With one valid and one invalid run, the valid run links to
        // itself.
        run.pre = at(j - 1).type == SliceInvalid ? index(j - 2) : index(j - 1);
        run.post = at(j + 1).type == SliceInvalid ? index(j + 2) : index(j + 1);
    }
}

// An invalid run is converted only when the runs on both sides have the same type; between two
// different types it stays invalid. The run list is read unchanged during the loop and rebuilt at
// the end, because converted slices merge with their neighbours.
void CORVAPLDetectionInlay3::BridgeInvalidRuns(std::vector<CORVAPLInlaySlice>& slices, std::vector<LinkedTypeRun>& runs)
{
    BuildTypeRuns(slices, runs);
    const int count = static_cast<int>(runs.size());
    if (count <= 1)
        return;
    const int n = static_cast<int>(slices.size());
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    for (int i = 0; i < count; ++i) {
        const LinkedTypeRun& run = runs[static_cast<size_t>(i)];
        if (run.type != SliceInvalid)
            continue;
        const int type = runs[static_cast<size_t>((i + count - 1) % count)].type;
        if (type != runs[static_cast<size_t>((i + 1) % count)].type)
            continue;
        for (int k = 0; k < run.count; ++k) {
            // The modulo is needed for a run that crosses the end of the ring, where from + k
            // exceeds the last index.
            CORVAPLInlaySlice& slice = slices[static_cast<size_t>((run.from + k) % n)];
            // The type is set before the analysis, which receives it only through the slice. A
            // slice without a profile still takes the type.
            slice.State = type;
            if (!slice.Polyline)
                continue;
            ComputeProfileAngles(slice);
            // The corners of a flat profile snap onto the section.
            if (type == SliceFlat && slice.Section)
                slice.Section->GetCloudGrid(GridFactor * slice.Section->GetAveragePointDistance());
            // Candidates are found in the slice frame, so they are moved back in place to the
            // frame the sections were cut in.
            if (FindSliceCandidates(slice) == 0)
                cloudFunc.TransformCloudInverse(*slice.Candidates, *slice.Candidates, slice.Rotation,
                                                slice.Translation);
            if (slice.Section)
                slice.Section->DeleteSearchGrids();
        }
    }
    runs.clear();
    BuildTypeRuns(slices, runs);
}

void CORVAPLDetectionInlay3::LogTypeRuns(const std::vector<LinkedTypeRun>& runs)
{
    if (m_pMonitor == nullptr)
        return;
    for (size_t r = 0; r < runs.size(); ++r)
        m_pMonitor->LogFormat("%d: From %d to %d (num %d) type %d, pre: %d, post: %d\n", static_cast<int>(r),
                              runs[r].from, runs[r].to, runs[r].count, runs[r].type, runs[r].pre, runs[r].post);
}
