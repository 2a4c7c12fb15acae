/*
 * Splits a cloud into connected parts, where points belong together if a chain of neighbours
 * within the radius links them, and labels, filters and merges such parts. Each pass prepares the
 * source's grid, sets a work mark on all points, then grows one part from every point still
 * carrying it. The growers read only the cached grid, so it has to be prepared before they run.
 * SplitIntoParts and LabelConnectedParts leave their marks in the source tags, while
 * SplitIntoPartsKeepFlags and RemoveOutlierParts put the old tags back.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::PrepareCloudGrid;

// Work marks in the source tags: splitting 1 = not yet in a part, 0 = taken;
// labelling -1 = not yet labelled, else the part number. The growth front is
// a stack; a point changes its mark when it is pushed, so it is pushed once.

namespace {

// New heap cloud for one part, handed to the caller's list before it is
// filled, so that nothing leaks if filling fails.
CObjPtCloud* AppendPartCloud(std::vector<CObjPtCloud*>& parts)
{
    auto part = std::make_unique<CObjPtCloud>();
    // The list takes the pointer while the unique_ptr still owns the cloud, so a failing push_back
    // frees it. After the release, whoever owns the list must delete the cloud.
    parts.push_back(part.get());
    return part.release();
}

}   // namespace

// Expects seeds already marked 0 on the stack. Points arrive in the order the stack yields them,
// not in source order, and their copies carry the tag 0. The stack points into the source's
// vector, which must not be resized meanwhile.
void CORVAPtCloudFunc::GrowPart(CObjPtCloud& source, CObjPtCloud& part, std::vector<CORVAPt*>& stack, float radius)
{
    const CORVACloudGrid* grid = source.GetCachedCloudGrid();
    while (!stack.empty()) {
        CORVAPt* p = stack.back();
        stack.pop_back();
        part.AddPoint(*p);
        m_vPointRefs.clear();
        if (grid)
            grid->GetPointsInRadius(p->x, p->y, p->z, m_vPointRefs, radius);
        for (CORVAPt* q : m_vPointRefs)
            if (q->tag == 1) {
                q->tag = 0;
                stack.push_back(q);
            }
    }
    FinishOutput(part);
}

void CORVAPtCloudFunc::GrowPartKeepFlags(CObjPtCloud& source, CObjPtCloud& part, const std::vector<int32_t>& savedTags,
                                         std::vector<CORVAPt*>& stack, float radius)
{
    const CORVACloudGrid* grid = source.GetCachedCloudGrid();
    const CORVAPt* base = source.m_vPoints.data();
    while (!stack.empty()) {
        CORVAPt* p = stack.back();
        stack.pop_back();
        CORVAPt copy = *p;
        // The offset from the first point is the point's index, which finds its saved tag. The
        // copy gets that tag, while the source point keeps the work mark until the split is over.
        const size_t index = static_cast<size_t>(p - base);
        if (index < savedTags.size())
            copy.tag = savedTags[index];
        part.AddPoint(copy);
        m_vPointRefs.clear();
        if (grid)
            grid->GetPointsInRadius(p->x, p->y, p->z, m_vPointRefs, radius);
        for (CORVAPt* q : m_vPointRefs)
            if (q->tag == 1) {
                q->tag = 0;
                stack.push_back(q);
            }
    }
    FinishOutput(part);
}

void CORVAPtCloudFunc::GrowLabel(CObjPtCloud& source, int label, std::vector<CORVAPt*>& stack, float radius)
{
    const CORVACloudGrid* grid = source.GetCachedCloudGrid();
    while (!stack.empty()) {
        CORVAPt* p = stack.back();
        stack.pop_back();
        p->tag = label;
        m_vPointRefs.clear();
        if (grid)
            grid->GetPointsInRadius(p->x, p->y, p->z, m_vPointRefs, radius);
        for (CORVAPt* q : m_vPointRefs)
            if (q->tag == -1) {
                // Labelled on pushing, so that another neighbour does not push the point again.
                q->tag = label;
                stack.push_back(q);
            }
    }
}

// With points at x = 0, 1 and 5 and a radius of 1.5, the first part grows from 0 and takes 1, and
// the second holds only 5. New parts are appended to the list, and the caller owns them.
void CORVAPtCloudFunc::SplitIntoParts(CObjPtCloud& source, std::vector<CObjPtCloud*>& parts, float radius)
{
    PrepareCloudGrid(source);
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 1;
    std::vector<CORVAPt*> stack;
    for (CORVAPt& p : source.m_vPoints) {
        if (p.tag != 1)
            continue;
        p.tag = 0;
        stack.push_back(&p);
        GrowPart(source, *AppendPartCloud(parts), stack, radius);
    }
}

void CORVAPtCloudFunc::SplitIntoPartsKeepFlags(CObjPtCloud& source, std::vector<CObjPtCloud*>& parts, float radius)
{
    std::vector<int32_t> saved(source.m_vPoints.size());
    // The tags must be saved before the marks overwrite them below.
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = source.m_vPoints[i].tag;
    PrepareCloudGrid(source);
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 1;
    std::vector<CORVAPt*> stack;
    for (CORVAPt& p : source.m_vPoints) {
        if (p.tag != 1)
            continue;
        p.tag = 0;
        stack.push_back(&p);
        GrowPartKeepFlags(source, *AppendPartCloud(parts), saved, stack, radius);
    }
    for (size_t i = 0; i < saved.size(); ++i)
        source.m_vPoints[i].tag = saved[i];
}

void CORVAPtCloudFunc::LabelConnectedParts(CObjPtCloud& source, float radius, std::vector<int>& sizes)
{
    PrepareCloudGrid(source);
    for (CORVAPt& p : source.m_vPoints)
        p.tag = -1;
    int label = 0;
    std::vector<CORVAPt*> stack;
    for (CORVAPt& p : source.m_vPoints) {
        if (p.tag != -1)
            continue;
        p.tag = label;
        stack.push_back(&p);
        GrowLabel(source, label, stack, radius);
        ++label;
    }
    // By now each tag lies between 0 and label - 1 and can index sizes directly: tags 0, 0, 1 give
    // sizes 2 and 1.
    sizes.assign(static_cast<size_t>(label), 0);
    for (const CORVAPt& p : source.m_vPoints)
        ++sizes[static_cast<size_t>(p.tag)];
}

void CORVAPtCloudFunc::RemoveOutlierParts(CObjPtCloud& source, CObjPtCloud& target, float radius, int minimumSize)
{
    std::vector<int32_t> saved(source.m_vPoints.size());
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = source.m_vPoints[i].tag;
    std::vector<int> sizes;
    LabelConnectedParts(source, radius, sizes);
    // A negative minimum means the size of the largest part, and ties are all kept: sizes 5, 9 and
    // 9 give a minimum of 9 and keep both nines.
    if (minimumSize < 0)
        minimumSize = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    const int large = static_cast<int>(
        std::count_if(sizes.begin(), sizes.end(), [minimumSize](int size) { return size >= minimumSize; }));
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d/%d parts >= %d points\n", large, static_cast<int>(sizes.size()), minimumSize);

    // Into itself: the kept points replace the cloud's points.
    std::vector<CORVAPt> kept;
    const bool inPlace = &source == &target;
    for (size_t i = 0; i < saved.size(); ++i) {
        CORVAPt& p = source.m_vPoints[i];
        // The part number has to be read before the saved tag replaces it; the copy that is kept
        // then carries the original tag.
        const int part = p.tag;
        p.tag = saved[i];
        if (sizes[static_cast<size_t>(part)] >= minimumSize) {
            if (inPlace)
                kept.push_back(p);
            else
                target.AddPoint(p);
        }
    }
    // Swapped only after the loop, which still reads the source. The cached average distance
    // belonged to the full set of points.
    if (inPlace) {
        source.m_vPoints.swap(kept);
        source.m_fAvgPointDistance = -1.0f;
    }
    FinishOutput(target);
    target.m_bHasNormals = source.m_bHasNormals;
}

void CORVAPtCloudFunc::KeepLargeParts(CObjPtCloud& source, CObjPtCloud& target, float radius, int minimumSize)
{
    std::vector<CObjPtCloud*> parts;
    std::vector<CObjPtCloud*> kept;
    // Deletes the parts on every way out, including an exception during the split. The kept list
    // merely borrows from it.
    struct Owner {
        std::vector<CObjPtCloud*>& parts;
        ~Owner()
        {
            for (CObjPtCloud* part : parts)
                delete part;
        }
    } owner{parts};
    SplitIntoParts(source, parts, radius);
    // A negative minimum has no special meaning here: every part passes.
    for (CObjPtCloud* part : parts)
        if (part->GetNumPoints() >= minimumSize)
            kept.push_back(part);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d parts >= %d points\n", static_cast<int>(kept.size()), minimumSize);
    // The parts hold copies, so the cloud can be emptied before they are written back. A distinct
    // target keeps its points and is added to.
    if (&source == &target)
        target.Clear();
    ConcatenateClouds(kept, target);
    target.m_bHasNormals = source.m_bHasNormals;
}

void CORVAPtCloudFunc::ConcatenateClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& target)
{
    size_t total = target.m_vPoints.size();
    for (const CObjPtCloud* cloud : clouds)
        if (cloud)
            total += cloud->m_vPoints.size();
    target.m_vPoints.reserve(total);
    // A listed cloud that is the target contributes the points it had.
    const size_t own = target.m_vPoints.size();
    for (const CObjPtCloud* cloud : clouds) {
        if (!cloud)
            continue;
        // Without the fixed count, a target of 3 points listed twice would add 3 and then 6; this
        // way it adds 3 each time and ends with 9.
        const size_t count = cloud == &target ? own : cloud->m_vPoints.size();
        for (size_t i = 0; i < count; ++i)
            target.m_vPoints.push_back(cloud->m_vPoints[i]);
    }
    FinishOutput(target);
}

// The answer is 1 or -1, so it must be compared and not used as a truth value. Null entries are
// skipped, and an empty list gives -1.
int CORVAPtCloudFunc::HasFlaggedPoint(const std::vector<CORVAPt*>& points)
{
    for (const CORVAPt* p : points)
        if (p && p->tag == 1)
            return 1;
    return -1;
}
