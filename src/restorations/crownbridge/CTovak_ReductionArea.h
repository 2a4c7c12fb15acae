#pragma once
// The inner algorithms of the offset table: which vertices of a shape mesh lie
// inside the area that a transition curve bounds, the neighbourhood smoothing
// of a distance table (averaging for the full reduction, a quarter-circle
// blend at the edge of a partial one) and the filling of undefined entries.
//
// CTovak_OffsetTable derives from this class, so these are its operations.
// A table holds one float per shape-mesh vertex, in millimetres; a negative
// entry is undefined. The scratch vector makes the operations non-reentrant
// (user-interface thread only).

#include <vector>

#include "core/CORVABase.h"

class CORVAPt;
class CObjPtCloud;
class CObjTriMesh;

class CTovak_ReductionArea : public CORVABase {
public:
    CTovak_ReductionArea();
    ~CTovak_ReductionArea() override;

    // Rings (rounded, halves away from zero) where the closed curve crosses
    // meridian h, ascending; always 0.
    int GetMeridianCrossings(CObjTriMesh& shape, int h, CObjPtCloud& curve, std::vector<int>& rings);
    // Sets the entries inside the curve to distance. -1 when a ring lies
    // outside the shape (entries written so far stay).
    int FillReductionArea(CObjTriMesh& shape, CObjPtCloud& curve, std::vector<float>& table, float distance);
    // passes over the neighbours within radiusMm; blendDepth < 0 averages
    // (the module's max averaging option applies), >= 0 blends. 0, or -1
    // (table untouched) when the table does not hold one entry per vertex.
    int SmoothDistances(std::vector<float>& table, CObjTriMesh& shape, int passes, float radiusMm, float blendDepth);
    // Fills negative entries from their neighbours; returns the number of
    // undefined entries found at the start (-1, nothing changed, for a table
    // of another size). Entries that no defined entry reaches stay negative.
    int InterpolateDistances(CObjTriMesh& shape, std::vector<float>& table);
    // Mean of the non-negative values (first normal slot) of the smoothing
    // cloud's points within radius of point index, -1 when there is none.
    float AverageDefinedNeighbours(int index, CObjPtCloud& cloud, float radius);
    // Mean of the values of points[first .. end-1], -1 when first >= end.
    float AverageValues(const std::vector<CORVAPt*>& points, int first, int end);
    // The blending profile of that mean at depth b, -1 for an empty range.
    float BlendValue(const std::vector<CORVAPt*>& points, int first, int end, float b);

protected:
    std::vector<CORVAPt*> m_vScratch;
};
