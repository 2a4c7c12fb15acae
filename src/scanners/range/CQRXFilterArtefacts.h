#pragma once
// Artefact filters of merged range-scan clouds: neighbourhood normals,
// a quadric test of the uncertain points, the largest connected part, and
// the pull of uncertain border points onto their neighbourhood; with the six
// dispatcher commands that run one filter each on the selected clouds.
//
// Point tags are weights (100 interior, 1 near a raster border): normals and
// centroids are sums weighted by the tag, so tag-0 points count for nothing,
// and points whose tag is below 2 are the uncertain ones that the quadric
// filter and the border smoothing correct. Radii and limits are millimetres;
// the callers derive them from the cloud's average point distance.
//
// Every cloud operation reads the source and appends to a destination the
// caller supplies (empty as a rule), copies colours unchanged and recomputes
// the destination's bounding box. A source of fewer than two points has no
// average point distance: the operations then append nothing and build no
// point grid.
//
// Created on the stack for one command or one pipeline run; user-interface
// thread. The per-point filters visit the points on several threads (each
// with its own neighbour list), and the split joins neighbours into parts on
// several threads; no result depends on the thread count. FilterCloudArtefacts
// searches all its steps after the first through the input's grid, on lists
// of the first result's points, without building a grid or copying a cloud
// per step; it keeps the points, their order and tags the steps one by one
// give, and their last normals up to the rounding of sums taken in another
// order. One call at a time per object.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAPt;
class CObjPtCloud;

class CQRXFilterArtefacts : public CORVABase {
public:
    static constexpr int Ok = 0;
    static constexpr int Failed = -1;
    // Tags below this mark uncertain points.
    static constexpr int32_t CertainTag = 2;

    CQRXFilterArtefacts();
    ~CQRXFilterArtefacts() override;
    CQRXFilterArtefacts(const CQRXFilterArtefacts&) = delete;
    CQRXFilterArtefacts& operator=(const CQRXFilterArtefacts&) = delete;

    // ---- cloud operations (0; -1 only where said) -----------------------------

    // Every source point with at least `minimum` neighbours within `radius`
    // (itself included), its normal replaced by the normalised tag-weighted
    // sum of the neighbours' normals ((0, 0, 0) when that sum vanishes).
    int SmoothCloudNormals(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum);
    // Points with tag >= 2 pass unchanged (tag set to 0 when `limit` is
    // negative); an uncertain point passes when it has at least `minimum`
    // neighbours and QuadricCheckPoint accepts it. Positions and normals
    // never change.
    int QuadricFilterCloud(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum, float limit);
    // Fits the tag-weighted height quadric of the neighbours (frame: their
    // weighted centroid and weighted normal) and meets it with the line
    // through the point along its normal. Negative limit: the point's tag
    // becomes that distance in hundredths (truncated) and it passes; else it
    // passes when the distance is at most the limit. -1 for a tag sum of 0 or
    // less, a failed fit or a line that misses the quadric.
    int QuadricCheckPoint(const std::vector<CORVAPt*>& neighbours, CORVAPt& point, float limit);
    // The largest part of the source connected through neighbours within
    // `radius` (the parts a flood fill from each first unlabelled point finds,
    // numbered in source order; among equal sizes the one found first), in
    // source order with tags unchanged.
    // Logs "Result: %d parts\n". The source is not changed.
    int KeepLargestPart(CObjPtCloud& source, CObjPtCloud& destination, float radius);
    // Points with tag >= 2 pass unchanged; an uncertain point with at least
    // `minimum` neighbours is moved by MovePointToNeighbourhood (unweighted,
    // at most `shiftLimit` mm along its normal), the others are dropped.
    int SmoothBorderCloud(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum, float shiftLimit);
    // Moves the point along its normal to the foot of the neighbours'
    // centroid (plain mean, or tag-weighted when `weighted`), by at most
    // `shiftLimit` either way. -1 for an empty list or, weighted, a tag sum of
    // 0 or less.
    int MovePointToNeighbourhood(const std::vector<CORVAPt*>& neighbours, CORVAPt& point, float shiftLimit,
                                 bool weighted);

    // The merged-scan filter: normals (6 avg), quadric tests shrinking from 6
    // to 2 avg with limits from 3 to 0.5 avg around the largest part (2 avg),
    // normals again; each step measures its input's average point distance
    // anew. 0, or -1 when a step fails.
    int FilterCloudArtefacts(CObjPtCloud& source, CObjPtCloud& destination);
    // Normals (6 avg), then the largest part (2 avg).
    int FilterCloudFast(CObjPtCloud& source, CObjPtCloud& destination);

    // Normalised tag-weighted mean normal of the list into the point. -1 for
    // an empty list.
    int WeightedNormal(const std::vector<CORVAPt*>& neighbours, CORVAPt& point);
    // Tag-weighted mean position and normalised tag-weighted normal. -1 for an
    // empty list or a tag sum of 0 or less (outputs untouched).
    int WeightedCentroidAndNormal(const std::vector<CORVAPt*>& neighbours, float* centre, float* normal);
    // A flood fill of one part as KeepLargestPart finds it: pops points off the
    // stack, gathers each one's neighbours within `radius` into `scratch`
    // (through the cloud's point grid of 3 average point distances), labels
    // the unlabelled ones (`labels`, one per point of the cloud, -1 = none)
    // and pushes them. Returns the number of points popped.
    int GrowPart(std::vector<CORVAPt*>& scratch, CObjPtCloud& cloud, std::vector<int>& labels, int label,
                 std::vector<CORVAPt*>& stack, float radius);

    // ---- commands on the selected point clouds (other objects pass) -----------

    // 33175 "Filter Artefacts": FilterCloudArtefacts; replaces each cloud.
    void FilterArtefacts(const std::vector<CORVAObject*>& selection);
    // 33176 "Smooth normals": SmoothCloudNormals at 6 avg, minimum 6.
    void SmoothNormals(const std::vector<CORVAObject*>& selection);
    // 33177 "Quadric Filter" without a limit (the dialog's maximum distance
    // is shown but not used); 33178 with the limit. Both ask the quadric
    // filter dialog first; Cancel changes nothing.
    void QuadricFilter(const std::vector<CORVAObject*>& selection);
    void QuadricFilterLimited(const std::vector<CORVAObject*>& selection);
    // 33179 "Remove Outliers": KeepLargestPart at 2 avg.
    void RemoveOutliers(const std::vector<CORVAObject*>& selection);
    // 33180 "Smooth Borderpoints": SmoothBorderCloud at 4 avg, minimum 3,
    // 1.0 mm.
    void SmoothBorderpoints(const std::vector<CORVAObject*>& selection);

protected:
    // A filter whose neighbour lists (every search of every operation) hold
    // only the points within the radius whose normal · the reference point's
    // normal is at least `neighbourMinDot`.
    explicit CQRXFilterArtefacts(float neighbourMinDot);

    // The steps of an artefact chain, radii in average point distances:
    // normals (normalsRadius, normalsMinimum), the quadric test (6, limit 3),
    // the part split (partRadius; partMinimum as in SplitParts), the quadric
    // tests at 4, 3 and 2 with limits 2, 1 and 0.5, normals again.
    struct ChainSteps {
        float normalsRadius;
        int normalsMinimum;
        float partRadius;
        std::optional<int> partMinimum;
    };
    int RunArtefactChain(CObjPtCloud& source, CObjPtCloud& destination, const ChainSteps& steps);

    // The connected parts of the source (as KeepLargestPart finds them).
    // Without a minimum: KeepLargestPart. With one: every part of at least
    // that many points (a negative minimum: of the largest size, ties kept),
    // logging "Keeping part %d (%d points)\n" per kept part after the part
    // count, timed as "Splitting".
    int SplitParts(CObjPtCloud& source, CObjPtCloud& destination, float radius, std::optional<int> minimum);

    // GrowPart where a neighbour joins only when its distance from the plane
    // through the popped point along that point's normal is at most
    // `planeDistance` (infinite: no limit).
    int GrowPartNearPlane(std::vector<CORVAPt*>& scratch, CObjPtCloud& cloud, std::vector<int>& labels, int label,
                          std::vector<CORVAPt*>& stack, float radius, float planeDistance);

    // The frame of "Filter Artefacts" (33175) around another filter from a
    // selected cloud into its replacement.
    void RunFilterArtefactsCommand(const std::vector<CORVAObject*>& selection,
                                   const std::function<int(CObjPtCloud& source, CObjPtCloud& destination)>& filter);

private:
    // Below -1: every point within the radius is a neighbour.
    float m_fNeighbourMinDot;
};
