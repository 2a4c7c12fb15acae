#pragma once
#include <cstdint>

// Minimal heap-allocated point of the indexed point cloud and the grids.
// The mark belongs to the algorithm that works on the points (the hash grid's
// nearest-point query skips points marked 1); constructors leave it unset.
class CORVAPoint {
public:
    CORVAPoint() : x(0.0f), y(0.0f), z(0.0f) {}
    CORVAPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
    virtual ~CORVAPoint() {}

    void SetCoords(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void GetCoords(float& px, float& py, float& pz) const
    {
        px = x;
        py = y;
        pz = z;
    }

    float x, y, z;
    int32_t mark;
};
