#pragma once
// Corner point of the triangle cloud's duplex form: a position, a merge state
// and the triangles that use it. Points and triangles are heap-allocated and
// point at each other; the triangle cloud that lists them decides who frees
// them (CObjTriangCloud).
//
// State values: 1 unmerged (the default); 2 in the neighbourhood being merged
// and 3 representative during welding (CORVASTLStuff::MergeCoincidentPoints);
// -1 merged away or marked for deletion; 0 and up the point's list position,
// written by CObjTriangCloud::Pick and CObjTriangCloud::Save. The state
// belongs to whichever algorithm runs.

#include <cstdint>
#include <vector>

class CSTLDuplexTriangle;

class CSTLDuplexPoint {
public:
    CSTLDuplexPoint() = default;
    CSTLDuplexPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
    virtual ~CSTLDuplexPoint();
    CSTLDuplexPoint(const CSTLDuplexPoint&) = delete;
    CSTLDuplexPoint& operator=(const CSTLDuplexPoint&) = delete;

    void GetPosition(float& px, float& py, float& pz) const
    {
        px = x;
        py = y;
        pz = z;
    }
    void SetPosition(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }

    // The distinct corners of this point's triangles other than the point
    // itself, in order of first appearance (triangles in list order, corners
    // A, B, C). Uses the states of those corners as visit marks and restores
    // every state before it returns.
    void GetNeighbourPoints(std::vector<CSTLDuplexPoint*>& neighbours);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t state = 1;
    // Triangles using this point, in the order they were added; after welding
    // a triangle may be listed more than once. Not owned.
    std::vector<CSTLDuplexTriangle*> triangles;
};
