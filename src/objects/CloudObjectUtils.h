#pragma once
// Point-cloud helpers that the scene objects need from the point-cloud
// utilities; the point-cloud function class of the pointcloud library
// forwards to these.

#include <vector>

#include "core/CORVAPt.h"

class CObjPtCloud;

namespace orvena::objects {

// p -> R·p + t and n -> R·n for every point (R nine floats row by row);
// colour and tag are copied. Into another target: the target is cleared and
// receives the transformed copies, and the source's average point distance
// (computed first when unknown) and scan grid size are copied. In place
// (target == source): the search grids are dropped and the centre is marked
// invalid. The target's bounding box is recomputed in both cases.
void TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t);

// Least-squares plane through the listed points: centre = box-shifted mean
// (middle of the points' box plus the mean offset from it, which keeps float
// sums small far from the origin), normal = direction of least spread (third
// left singular vector of the moment matrix, unit length, sign as the
// decomposition returns it). -1 with nothing written for fewer than three
// points or coordinates that are not finite; -1 with the centre written and
// the normal untouched when the decomposition fails; else 0.
int FitPlaneToPtPointers(const std::vector<CORVAPt*>& points, float* centre, float* normal);

}   // namespace orvena::objects
