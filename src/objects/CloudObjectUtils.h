#pragma once
// Point-cloud helpers that the scene objects need from the point-cloud
// utilities; the point-cloud function class of the pointcloud library
// forwards to these.

class CObjPtCloud;

namespace orvena::objects {

// p -> R·p + t and n -> R·n for every point (R nine floats row by row);
// colour and tag are copied. Into another target: the target is cleared and
// receives the transformed copies, and the source's average point distance
// (computed first when unknown) and scan grid size are copied. In place
// (target == source): the search grids are dropped and the centre is marked
// invalid. The target's bounding box is recomputed in both cases.
void TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t);

}   // namespace orvena::objects
