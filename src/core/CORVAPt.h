#pragma once
#include <cstdint>

// Point record of every point cloud and mesh, held by value in contiguous
// vectors. Position in millimetres in document coordinates; the normal is unit
// length where an algorithm set it and (0, 0, 0) where none is known.
class CORVAPt {
public:
    // Default grey; note the packing 0x00RRGGBB (blue in bits 0-7), which is
    // the reverse of an object's colour word.
    static constexpr uint32_t DefaultColour = 0x00D0D0C0u;

    CORVAPt() = default;
    CORVAPt(const CORVAPt&) = default;
    CORVAPt& operator=(const CORVAPt&) = default;
    virtual ~CORVAPt() {}

    void GetCoords(float& px, float& py, float& pz) const
    {
        px = x;
        py = y;
        pz = z;
    }

    // A new point at `position` (three floats) in the default colour, with the
    // tag and the normal when one is given (else none).
    static CORVAPt At(const float* position, int32_t tag = 0, const float* normal = nullptr)
    {
        CORVAPt point;
        point.x = position[0];
        point.y = position[1];
        point.z = position[2];
        if (normal) {
            point.nx = normal[0];
            point.ny = normal[1];
            point.nz = normal[2];
        }
        point.tag = tag;
        return point;
    }

    static uint8_t Red(uint32_t colour) { return static_cast<uint8_t>((colour >> 16) & 0xFF); }
    static uint8_t Green(uint32_t colour) { return static_cast<uint8_t>((colour >> 8) & 0xFF); }
    static uint8_t Blue(uint32_t colour) { return static_cast<uint8_t>(colour & 0xFF); }

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    uint32_t colour = DefaultColour;
    // Scratch label owned by whichever algorithm runs (visit marks, class
    // labels, -1 for "no index"); a mesh drawn with vertex colours reads
    // tags above 10 as tag/1000 on a green-yellow-red scale.
    int32_t tag = 0;
};
