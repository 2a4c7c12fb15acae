#pragma once
// Point-cloud helpers that the scene objects need from the point-cloud
// utilities; the point-cloud function class of the pointcloud library
// forwards to these.

#include "core/CORVAPt.h"

class CObjPtCloud;

namespace orvena::objects {

// One point of TransformCloud: out = R·p + t, its normal R·n, colour and tag
// copied, in single precision as written. out may be p.
inline void TransformCloudPoint(const CORVAPt& p, CORVAPt& out, const float* R, const float* t)
{
    const float x = p.x, y = p.y, z = p.z;
    const float nx = p.nx, ny = p.ny, nz = p.nz;
    out.x = R[0] * x + R[1] * y + R[2] * z + t[0];
    out.y = R[3] * x + R[4] * y + R[5] * z + t[1];
    out.z = R[6] * x + R[7] * y + R[8] * z + t[2];
    out.nx = R[0] * nx + R[1] * ny + R[2] * nz;
    out.ny = R[3] * nx + R[4] * ny + R[5] * nz;
    out.nz = R[6] * nx + R[7] * ny + R[8] * nz;
    out.colour = p.colour;
    out.tag = p.tag;
}

// p -> R·p + t and n -> R·n for every point (R nine floats row by row);
// colour and tag are copied. Into another target: the target is cleared and
// receives the transformed copies, and the source's average point distance
// (computed first when unknown) and scan grid size are copied. In place
// (target == source): the search grids are dropped and the centre is marked
// invalid. The target's bounding box is recomputed in both cases.
void TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t);

}   // namespace orvena::objects
