#pragma once
// Walking a polyline by arc length, for the curve tools that commit a path
// up to a little before its end.

#include "objects/CObjPtCloud.h"

// The point `length` back from the last point along the polyline and the
// index of the first point of its segment: 0, or -1 (segmentStart -1) when
// the polyline is not longer than `length`.
int PointBeforePolylineEnd(const CObjPtCloud& polyline, float length, float point[3], int& segmentStart);
