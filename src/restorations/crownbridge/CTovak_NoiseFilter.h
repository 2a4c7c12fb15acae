#pragma once
// Noise filter of point clouds: removal of small detached parts by region
// growing over a fixed radius, and HC Laplacian smoothing (Vollmer, Mencl and
// Müller 1999) in which every point moves only along the normal fitted to its
// neighbourhood, through its source position. Radii are in millimetres; the
// commands give them as multiples of a cloud's average point distance d.
// Neighbour queries use the cloud's point grid of cell size 3·d.
//
// Region growing uses the source points' tags as visit marks (1 not reached,
// 0 reached); every source point carries 0 afterwards. Smoothed points carry
// 1 where a normal could be fitted and -1 where not (those stay at their
// source position).
//
// A stack object of one command, user-interface thread.

#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAPt;
class CObjPtCloud;

class CTovak_NoiseFilter : public CORVABase {
public:
    static constexpr float DefaultGrowRadius = 3.0f;     // times d
    static constexpr int DefaultMinSize = 10000;         // points
    static constexpr float DefaultSearchRadius = 5.0f;   // times d
    static constexpr int DefaultIterations = 3;
    static constexpr float GridCellFactor = 3.0f;   // grid cell size in d

    CTovak_NoiseFilter();
    ~CTovak_NoiseFilter() override;
    CTovak_NoiseFilter(const CTovak_NoiseFilter&) = delete;
    CTovak_NoiseFilter& operator=(const CTovak_NoiseFilter&) = delete;

    // Commands "Remove Outliers" and "Smoothing" on the selected clouds;
    // other objects are passed over.
    void RemoveOutliers(const std::vector<CORVAObject*>& selection);
    void Smoothing(const std::vector<CORVAObject*>& selection);

    // result gets the points of the source's parts of at least minSize
    // points, part by part.
    void RemoveSmallParts(CObjPtCloud& source, CObjPtCloud& result, float radius, int minSize);
    // Appends one new cloud per connected part (points within radius
    // linked); the caller owns and deletes them.
    void SplitIntoParts(CObjPtCloud& source, std::vector<CObjPtCloud*>& parts, float radius);
    // Appends every part's points to result, in list order; then its box.
    void MergeParts(const std::vector<CObjPtCloud*>& parts, CObjPtCloud& result);
    // Grows part from the points on the stack (tags already 0) over the
    // source's grid, which must exist; then the part's box.
    void GrowPart(CObjPtCloud& source, CObjPtCloud& part, std::vector<CORVAPt*>& stack, float radius);
    // result = the smoothed copy of source; quiet 0 shows progress in the
    // status bar.
    void SmoothCloud(CObjPtCloud& source, CObjPtCloud& result, float radius, int iterations, int quiet);

private:
    std::vector<CORVAPt*> m_vNeighbours;
};
