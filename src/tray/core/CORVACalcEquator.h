#pragma once
// The equator of a tooth stump, the closed line of greatest girth around its
// axis, in a point cloud or a mesh. The object is moved into its axis frame
// (the axis is z through the origin), cut into radial half-plane slices,
// each slice's profile is searched for places where it bulges outwards,
// the equator tracker chooses one place per slice, and the smoothed line is
// pulled back onto the surface and returned in the object's coordinates.
// When the tracking fails, the horizontal section 3.5 below the top takes
// the equator's place.
//
// "Calc Equator" (33219, and 33224 for the developer viewer) adds the axis
// and the equator of every selected object; the fissure search calls
// CalcEquatorOfCloud and CalcEquatorOfMesh directly.
//
// A stack object of one command or call; user-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLInlaySlice.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVACalcEquator : public CORVABase {
public:
    // Candidate classes of a slice: every point of a bulging run, and the
    // middle point of a run of more than one point.
    static constexpr int32_t BulgeClass = 2;
    static constexpr int32_t RunMiddleClass = 5;
    // The lowest part of a cloud left out, and the fallback section's depth
    // below the top.
    static constexpr float ClippedBottom = 3.0f;
    static constexpr float FallbackDepth = 3.5f;
    // Arc length of the bulge chord on either side, its largest angle with the
    // downward direction, and the bulge measure: -s >= BulgeMeasure / L.
    static constexpr float ChordArc = 0.6f;
    static constexpr float ChordAngle = 0.17453294f;
    static constexpr float BulgeMeasure = 0.015f;
    // Bulges closer than this to the top or bottom height are not marked.
    static constexpr float HeightMargin = 1.0f;
    // Debug viewer: variant and template.
    static constexpr int ViewerVariant = 3;
    static constexpr int ViewerTemplate = 349;

    CORVACalcEquator();
    ~CORVACalcEquator() override;
    CORVACalcEquator(const CORVACalcEquator&) = delete;
    CORVACalcEquator& operator=(const CORVACalcEquator&) = delete;

    // "Calc Equator" on the selection (debug 0 for 33219, 1 for 33224): one
    // undo step; every cloud or mesh found gets an "Axis" line and the
    // "Equator" polyline with the object as their source; a failure is named
    // in "Could not find equator in object %s"; with debug 1 one viewer opens
    // per object instead and nothing is added.
    void CalcEquator(const std::vector<CORVAObject*>& selection, int debug);

    // The equator into line (replaced) in the object's coordinates and the
    // axis used: 0 (also from the fallback section), -1 when none was found
    // or the axis search failed, -2 when the viewer opened (debug 1; line not
    // returned).
    int CalcEquatorOfCloud(CObjPtCloud& cloud, CObjPtCloud& line, float point[3], float direction[3], int debug);
    int CalcEquatorOfMesh(CObjTriMesh& mesh, CObjPtCloud& line, float point[3], float direction[3], int debug);

    // Radial slicing of a cloud or mesh in the axis frame (N made even): 0,
    // or -1 when a plane leaves fewer than 3 section points on a side.
    int SliceCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, std::vector<CORVAPLInlaySlice>& slices);
    int SliceMesh(CObjTriMesh& mesh, int sliceCount, std::vector<CORVAPLInlaySlice>& slices);
    // TopHeight and BottomHeight from the slices' section boxes.
    void HeightRange(const std::vector<CORVAPLInlaySlice>& slices);
    // Every slice's polyline (sampled and sorted, or thinned along the mesh
    // section) and its bulge candidates: 0.
    int AnalyseCloudSlices(CObjPtCloud& work, std::vector<CORVAPLInlaySlice>& slices);
    int AnalyseMeshSlices(CObjTriMesh& work, std::vector<CORVAPLInlaySlice>& slices);
    // The bulge labels and candidates of one slice from its Polyline: 0.
    int AnalyseSlice(CORVAPLInlaySlice& slice);
    // BulgeClass when polyline point a bulges outwards on a downward chord of
    // ChordArc either side, else 0.
    int BulgeTest(const CObjPtCloud& polyline, int a);
    // Candidates of the runs of BulgeClass labels (their middle first with
    // RunMiddleClass when longer than one point), PointLabels set.
    void BuildCandidates(CORVAPLInlaySlice& slice, const std::vector<int32_t>& labels);
    // The equator tracker on the slices, then the smoothed line in the axis
    // frame into line: 0, or -1 when the tracker fails.
    int TrackLine(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& line);
    // The horizontal section FallbackDepth below the top, SliceCount points
    // counter-clockwise seen from +z: 0, or -1 with at most 2 section points.
    int FallbackSectionOfCloud(CObjPtCloud& work, float bandWidth, CObjPtCloud& line);
    int FallbackSectionOfMesh(CObjTriMesh& work, CObjPtCloud& line);
    // Line points pulled onto the mesh along rays toward and away from the axis.
    void ProjectLineOntoMesh(CObjTriMesh& work, CObjPtCloud& line);
    // Line points replaced by their projection onto the local plane of the
    // nearest cloud point within 1.
    void ProjectLineOntoCloud(CObjPtCloud& work, CObjPtCloud& line);

    // Smoothing of the tracked points along the ring of slices (median of 7,
    // then 10 x mean of 5 with MaxStep) and their return in the axis frame.
    void SmoothTrack(std::vector<CORVAPLInlaySlice>& slices, bool keepRadius);
    int CollectTrack(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out);

    // Smaller steps, also offered on their own.
    // The transform moving the axis point to the origin and the direction onto
    // +z: -1 for a zero or not finite direction.
    int AxisFrame(const float point[3], const float direction[3], float rotation[9], float translation[3]);
    static void SliceFrame(const float planeNormal[3], float rotation[9], float translation[3]);
    void SampleSlicePolyline(CORVAPLInlaySlice& slice, float averageDistance);
    void ThinSlicePolyline(CORVAPLInlaySlice& slice, float edgeLength);
    void SortSlicePolyline(CORVAPLInlaySlice& slice, float averageDistance);
    static void OrientTopDown(CObjPtCloud& polyline);
    static int ArcIndexForward(const CObjPtCloud& polyline, int a, float arc);
    static int ArcIndexBackward(const CObjPtCloud& polyline, int a, float arc);
    static void RunMiddlePoint(const CObjPtCloud& polyline, int first, int last, CObjPtCloud& out);
    // The points of cloud whose z lies in [zmin + ClippedBottom, zmax] of its
    // box, into out (replaced).
    static void ClipByHeight(const CObjPtCloud& cloud, CObjPtCloud& out);

    int SliceCount = 200;
    float BandFactor = 2.0f;
    float SampleFactor = 1.0f;
    float MaxStep = 0.5f;
    uint8_t KeepRadius = 0;
    float TopHeight = 0.0f;
    float BottomHeight = 0.0f;

private:
    // The slice loop of both analyses: setUp once under the status and the
    // stopwatch, then per slice prepare (its polyline) and AnalyseSlice.
    int AnalyseSlices(std::vector<CORVAPLInlaySlice>& slices, const std::function<void()>& setUp,
                      const std::function<void(CORVAPLInlaySlice&)>& prepare);
    // The fallback's section (sorted first when asked) as the line.
    int FinishFallback(CObjPtCloud& section, float height, CObjPtCloud& line, bool sort);
    // The equator viewer (variant 3) with copies of the run's data.
    void ShowViewer(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices, const CObjPtCloud& line);
};
