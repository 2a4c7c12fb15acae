#pragma once
// Cloud operations of the range-scan module: border weighting and raster
// normals of a scan, cylinder segmentation, merging of several scans,
// sampling, smoothing with a move limit, turning an arbitrary cloud into a
// scan, clipping a mesh at the scan cylinder's bottom, the pre-registration
// of scans by their pose files, and the commands on the selection.
//
// Scan clouds: a point's tag is first its packed raster position (column in
// the low 16 bits, row in the high 16 bits), later its weight (100 interior,
// 1 near the border); between the border filter and the normal computation
// the weight travels in the x slot of the point's normal. The cloud's scan
// code holds the raster size after reading and the scan position (tilt in the
// low, rotation in the high 16 bits) after pre-registration.
//
// Radius searches use the cloud grid of cell size 3·a, a the cloud's average
// point distance; a point is always among its own neighbours.
//
// Created on the stack for one operation; owns no document object. The
// algorithms take an input and an empty output the caller created and return
// 0, or -1 on failure. User-interface thread only (the algorithms run
// parallel loops of their own where that pays).

#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CORVAPixelArray;
class CORVAPt;

class CQRXTools : public CORVABase {
public:
    CQRXTools();
    ~CQRXTools() override;

    // ---- algorithms -----------------------------------------------------------

    // Weight of every raster point into the normal's x slot of its copy in
    // the output: 100 when the whole (2h + 1)² window around it is occupied,
    // else 1. The input's points stay as they are. The output lists the
    // points row by row and takes the input's scan code and average point
    // distance. -1 when the raster cannot be built.
    int FilterCloudBorder(CObjPtCloud& input, CObjPtCloud& output, int halfSize);
    // Raster normals of a border-filtered scan, smoothed within 3.5·a; the
    // points with a normal go into the output with their weight as the tag.
    // The normals are computed on a copy, so the input stays as it is, also
    // on failure. -1 when the raster cannot be built or no normal could be
    // computed.
    int PrepareCloud(CObjPtCloud& input, CObjPtCloud& output);
    // The points within `radius` of the z axis and strictly above the plane
    // z = bottom, in order with all fields.
    int SegmentCloud(CObjPtCloud& input, CObjPtCloud& output, float bottom, float radius);
    // All clouds as one, thinned by seed and mark: every unvisited point in
    // order takes all points within the radius into one tag-weighted point;
    // neighbourhoods of weight sum 0 or less make none.
    //
    // Here and in the sampling, smoothing and fake scan: a cloud without a
    // spacing (fewer than two points, or all on one spot) gives an empty
    // output and builds no grid; a radius below 0 searches as 0, so a point
    // always finds itself. Results are the same for every thread count.
    int MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius);
    // MergeClouds on one cloud with unweighted means; every seed makes a point.
    int SampleByRadius(CObjPtCloud& input, CObjPtCloud& output, float radius);
    // Smoothing along each point's input normal, at most `limit` from its
    // input position, then normals and tags averaged over the neighbours.
    int SmoothCloudLimited(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float limit);
    // Every point with a plane-fit normal (neighbours within the radius)
    // turned towards the viewer, tagged by the angle to the view direction
    // (100 facing the viewer, 0 at 90 degrees).
    int FakeScan(CObjPtCloud& input, CObjPtCloud& output, float radius, const float* viewDirection);
    // The part of the mesh on the side the normal points to.
    int ClipMeshAtPlane(CObjTriMesh& mesh, CObjTriMesh& output, const float* planePoint, const float* planeNormal);

    // ---- helpers ----------------------------------------------------------------

    // Raster normals, smoothed within the radius when at least one was set;
    // returns the number set.
    int ComputeAndSmoothNormals(CORVAPixelArray& pixels, float radius);
    // Tag 0..100 from the angle between the normal and the z axis (either
    // sense); sets and returns it.
    int SetConfidenceFromNormal(CORVAPt& point);
    // Tag-weighted mean position, normalised weighted normal sum, tag = weight
    // sum / count. -1 for an empty list or a weight sum of 0 or less.
    int AveragePointsWeighted(const std::vector<CORVAPt*>& points, CORVAPt& out);
    // Plain mean position, normalised normal sum, tag = tag sum / count. -1
    // for an empty list.
    int AveragePoints(const std::vector<CORVAPt*>& points, CORVAPt& out);

    // ---- commands on the selection ----------------------------------------------

    // 33166 "Prepare Clouds"; its replacements cannot be undone.
    void PrepareClouds(const std::vector<CORVAObject*>& selection);
    // 33165 "Filters Border".
    void FilterBorder(const std::vector<CORVAObject*>& selection);
    // 33153 "Segment Scans".
    void SegmentScans(const std::vector<CORVAObject*>& selection);
    // 33150 "Merge Scans": one result from all selected clouds.
    void MergeScans(const std::vector<CORVAObject*>& selection);
    // 33151 "Smooth Cloud".
    void SmoothCloud(const std::vector<CORVAObject*>& selection);
    // 33156 "Fake Scans", along the active view's direction.
    void FakeScans(const std::vector<CORVAObject*>& selection);
    // 33164 "Sample Cloud".
    void SampleCloud(const std::vector<CORVAObject*>& selection);
    // 33169 "Clip Mesh" at the scan cylinder's bottom.
    void ClipMesh(const std::vector<CORVAObject*>& selection);

    // ==== pre-registration ===========================================================
    // Bodies in CQRXTools_PreRegistration.cpp.
    //
    // A transform is a rotation R of nine floats row by row and a translation
    // T of three floats: p -> R·p + T, n -> R·n.

    // 33145 and 33162: every selected cloud or mesh moved by a Trafos file the
    // user picks; the result's scan code holds the scan position.
    void PreRegistration(const std::vector<CORVAObject*>& selection);
    // The scan pose of a Trafoparams file: found from the scan's name when
    // `automatic`, else picked by the user. 0; -1 on cancel or any error.
    int ReadTrafoParams(const std::string& scanName, float* translation, float* rotation, bool automatic);
    // The transform of a Trafos file the user picks. 0; -1 on cancel or error.
    int ReadTrafo(float* translation, float* rotation);
    // Tilt and rotation in whole degrees of the image of the z axis under R.
    // Always 0.
    int GetTiltAndRotation(const float* rotation, int& tilt, int& rotationDegrees);
    // The same for a unit direction; -1 when it has no horizontal part.
    int DirectionToAngles(const float* direction, int& tilt, int& rotationDegrees);
    // The unit direction of a tilt and rotation in degrees; -1 when it
    // cannot be normalised.
    int AnglesToDirection(int tilt, int rotationDegrees, float* direction);

    // ==== end of pre-registration ====================================================

protected:
    // ---- shared with the out-of-core module's cloud tools ---------------------------

    // The neighbours the merges, the sampling and the smoothing take: all
    // within the radius, or only those whose normal has a dot product of at
    // least 0.5 with the query point's normal (a point with a normal of zero
    // length then finds nothing, not even itself).
    enum class NeighbourTest { None, Normal };
    // The normal test's least dot product.
    static constexpr float NormalTestMinDot = 0.5f;
    // The schemes of MergeClouds, SampleByRadius and SmoothCloudLimited with
    // the given neighbourhood; a point without neighbours makes no merged or
    // sampled point and keeps its input record in the smoothing.
    int MergeCloudsBy(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius, NeighbourTest test);
    int SampleByRadiusBy(CObjPtCloud& input, CObjPtCloud& output, float radius, NeighbourTest test);
    int SmoothCloudLimitedBy(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float limit,
                             NeighbourTest test);
    // MergeClouds' seed and mark with the normal cylinders of radius r and
    // half-length len around every point (normal test included), on a grid
    // of cell 1.1·sqrt(r² + len²); below 0 both search as 0.
    int MergeCloudsInNormalCylinders(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius,
                                     float halfLength);

    // The command bodies with their presets. The merge gets the clouds, the
    // output and the radius (the typed value / 1.1).
    using MergeFunction = std::function<int(const std::vector<CObjPtCloud*>&, CObjPtCloud&, float)>;
    void MergeScansWith(const std::vector<CORVAObject*>& selection, float presetRadius, const MergeFunction& merge);
    void SampleCloudWith(const std::vector<CORVAObject*>& selection, float presetFactor, NeighbourTest test);
    // The dialog's presets from the level s: radius factor radiusBase +
    // 0.3·s, iterations s, limit limitBase + limitStep·s.
    struct SmoothingPresets {
        float radiusBase;
        float limitBase;
        float limitStep;
    };
    void SmoothCloudWith(const std::vector<CORVAObject*>& selection, int level, const SmoothingPresets& presets,
                         NeighbourTest test);
};
