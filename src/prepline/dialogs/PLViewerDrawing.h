#pragma once
// The OpenGL 1.x drawing steps that the slice viewers of the
// preparation-line detection share. Sizes are the application's
// "DefaultPtSize" (`base`) plus a fixed amount; every step leaves the GL
// point size at base + 1 and, after a line, the line width at 1. A cloud's
// own point size is added to "DefaultPtSize" when it draws itself.
//
// They need a current GL context; user-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"

class CORVAApp;
class CPLViewerFrame;
class CObjPtCloud;
class CSharedData;

namespace orvena::pldraw {

// The axis of one slice (y from ymin - 3 to ymax + 3 at x = z = 0) or of all
// slices (z from zmin - 3 to zmax + 3), green, line width base + 2.
void AxisLineY(float base, float ymin, float ymax);
void AxisLineZ(float base, float zmin, float zmax);
// The working cloud as points in (0.3, 0.4, 0.3).
void ObjectCloud(CObjPtCloud& cloud);
// What every view of one slice starts with: the axis from ymin to ymax when
// "Axis" is checked, the object in the slice's frame when "Object" is.
void SliceViewAxisAndObject(const CPLViewerFrame& frame, float base, float ymin, float ymax, CObjPtCloud& object);
// The same for the view of all slices: the axis along the object's z range
// and the object in the detection frame.
void AllSlicesAxisAndObject(const CPLViewerFrame& frame, float base, CObjPtCloud& object);
// Raw section points: yellow and one size larger when highlighted, else
// white; nothing for a missing cloud.
void RawCloud(CObjPtCloud* cloud, bool highlighted);
// The sorted section: its polyline in (0.5, 0, 0.8), then its points as the
// raw ones, then its first point larger in (0.7, 0.3, 1).
void SortedCloud(float base, CObjPtCloud* cloud, bool highlighted);
// One GL point of size base + 3 in the current colour.
void MarkerPoint(float base, const CORVAPt& point);
// Undercut points, alternately (1, 0, 1) and (0.6, 0, 0.3); with directions
// a line from each point along its normal in (1, 0.5, 0).
void UndercutPoints(float base, const CObjPtCloud& cloud, bool withDirections);
// The points of the cloud whose class (one per point) equals the code, as
// GL points of size base + 3 in the colour.
void ClassPoints(float base, const CObjPtCloud* cloud, const std::vector<int>& classes, int code,
                 const float colour[3]);
// The three class boxes ("Class3", "Class2", "Class1" in this order, each
// three codes in its colours) over one slice's classified cloud.
void ClassBoxes(float base, const CObjPtCloud* cloud, const std::vector<int>& classes, bool class1, bool class2,
                bool class3);
// The colour of a shared-data record's kind: 1 with the colour, 0 for a
// kind without one (it draws in the colour last set), -1 for kind 7 (not
// drawn).
int TrackColour(int kind, float colour[3]);
// Every shared-data track, point size 3 and polyline mode set on its cloud.
void SharedTracks(CSharedData& shared);
// The index of the point that a track starting at slice `first` with
// `count` points has on slice `slice` of `slices` around the ring, or -1
// when it does not pass that slice.
int TrackPointIndex(int first, int count, int slices, int slice);
// The points of the tracks of kind 1 and 2 on slice `slice`, moved into the
// slice's frame (R·p + t), as marker points in the current colour.
void TrackPointsOnSlice(float base, const CSharedData& shared, int slices, int slice, const float rotation[9],
                        const float translation[3]);

// p -> R·p + t and its inverse, with normals only rotated.
CORVAPt ToSliceFrame(const CORVAPt& p, const float rotation[9], const float translation[3]);
CORVAPt ToDetectionFrame(const CORVAPt& q, const float rotation[9], const float translation[3]);
// Every point of the cloud moved into the slice frame, its box computed.
void MoveToSliceFrame(CObjPtCloud& cloud, const float rotation[9], const float translation[3]);

// One class code and its colour.
struct ClassCode {
    int code;
    float colour[3];
};
// The class-points step of each code in turn.
void ClassCodes(float base, const CObjPtCloud* cloud, const std::vector<int>& classes,
                const std::vector<ClassCode>& codes);
// Line width base + 3, one GL line strip through the points and once more
// through the first (nothing between glBegin and glEnd for no points),
// line width 1.
void ClosedStrip(float base, const std::vector<CORVAPt>& points);
// One GL line from the point along its normal, in the current colour.
void DirectionLine(const CORVAPt& point);

// A new cloud with the points of `cloud` moved into the slice frame
// (R·p + t) or back into the detection frame, colour and tag kept, its box
// computed; null for a missing cloud.
std::unique_ptr<CObjPtCloud> MovedCloud(const CObjPtCloud* cloud, const float rotation[9], const float translation[3]);
std::unique_ptr<CObjPtCloud> MovedBackCloud(const CObjPtCloud* cloud, const float rotation[9],
                                            const float translation[3]);
// A new cloud holding a copy of the points of `cloud`, its box computed;
// null for a missing cloud.
std::unique_ptr<CObjPtCloud> CopiedCloud(const CObjPtCloud* cloud);
// The final line as the viewers draw it: its points and the first once
// more (nothing for an empty line), its box, point size 3 over
// "DefaultPtSize" and polyline display.
void MakeClosedLine(const CObjPtCloud& line, CObjPtCloud& out);
// The smallest ymin and the largest ymax of the boxes of the given clouds
// (missing ones skipped); both 0 when there is none.
void YRangeOf(const std::vector<const CObjPtCloud*>& clouds, float& yMin, float& yMax);
// The application's "DefaultPtSize" (0 without an application).
float BasePointSize(const CORVAApp* app);

}   // namespace orvena::pldraw
