#pragma once
// Plane geometry of the slice profiles the radial and guide-curve detectors
// share: segment lengths, unit directions in the slice plane (x, y), the
// section's point grid, and the sampled and sorted profile of a section.

#include <memory>
#include <vector>

#include "core/CORVAPt.h"

class CORVABase;
class CORVAMathCore;
class CORVACloudGrid;
class CObjPtCloud;

float SegmentLength(const CORVAPt& a, const CORVAPt& b);
// Unit vector from a to b in the slice plane; zero when they coincide there.
void Direction2D(const CORVAPt& a, const CORVAPt& b, float* d);
// v scaled to unit length in the plane; zero when it has no length.
void Normalise2D(float* v);
// The bend of the profile at point a between its points f (ahead) and b
// (behind), in degrees: the angle between the directions towards them, 180
// more where the turn from the backward direction to the forward one is not
// counter-clockwise. The point's normal becomes their halfway direction.
float BendAngleAt(CObjPtCloud& profile, int a, int f, int b);
// The tangent corner of the profile run s..e (`count` points reckoned to
// the profile): where the step into the run's first point (not before point
// 1) and the step out of its last (not after point count - 4) meet, for
// tangents that are not parallel (|cos| < 0.999) and a crossing within
// `reach` of the run's middle point (s + e) / 2. True with the crossing and
// the normalised half difference of the two tangents.
bool RunTangentCorner(const CORVAMathCore& math, const std::vector<CORVAPt>& P, int s, int e, int count, float reach,
                      float* crossing, float* normal);
// The point's position, normal and colour, with the other fields as a new
// point has them.
CORVAPt PositionNormalColour(const CORVAPt& point);
// The section's point grid with cells of three of its point distances (1 mm
// without a spacing), over its current bounding box (computed first when it
// has no grid yet).
CORVACloudGrid* SectionGrid(CObjPtCloud& section);
// The section space-sampled at the distance (positions averaged, no normals),
// its point distance set to it; `services` lends its services to the sampling.
std::unique_ptr<CObjPtCloud> SampleSectionProfile(const CORVABase& services, CObjPtCloud& section, float distance);
// The sampled profile ordered into a polyline: steps up to 7.5 and a
// sampling radius of 5 times the distance.
std::unique_ptr<CObjPtCloud> SortSectionProfile(const CORVABase& services, CObjPtCloud& profile, float distance);
