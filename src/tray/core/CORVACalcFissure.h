#pragma once
// Occlusal fissures of a tooth or stump scan oriented with its chewing
// surface towards +z, and the fissure areas of a tooth mesh.
//
// Fissure search (cloud and mesh alike): the strongly concave points or
// triangles are split into connected regions; the outline of each region
// larger than 49 points (or mesh samples) is smoothed, its medial line seen
// along z is traced and lifted onto the region's top, and the line, thinned
// by space sampling, is one fissure. Fissures are point clouds in the order
// of the medial construction, without normals, in the default point colour
// and with tag 0; the search hands them to the caller, who owns them.
//
// Fissure areas: the triangles of the occlusal surface (the mesh without
// its steep or undercut patches of more than 10 mm²) within a radius of the
// fissures, split into connected areas, each with its longest boundary loop.
//
// Commands: "Calc Fissures" (33226) and "Calc Fissure" (33220, with the
// stump's axis and equator); "Calculate Fissure Areas" has no command id.
// Created on the stack for one call; holds nothing between calls. Point and
// triangle tags of the analysed objects are scratch marks afterwards.

#include <functional>
#include <vector>

#include "core/CORVABase.h"

class CORVANbCloud;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVACalcFissure : public CORVABase {
public:
    // Concave section radius below 1 mm selects a mesh vertex.
    static constexpr float MeshCurvatureLimit = -1.0f;
    static constexpr int MeshSections = 4;
    static constexpr float MeshSectionLength = 0.6f;
    static constexpr float MeshSampleResolution = 0.04f;
    static constexpr float MeshFissureSampleRadius = 0.06f;
    // Regions of at most this many points or samples are too small.
    static constexpr int SmallRegionLimit = 49;
    // Fissures with fewer points are dropped by FilterAndMergeFissures.
    static constexpr int MinFissurePoints = 10;
    // Steep or undercut patches above this area (mm²) leave the occlusal
    // surface; area borders shorter than this (mm) are dropped.
    static constexpr float OcclusalPatchLimit = 10.0f;
    static constexpr float MinBorderLength = 2.0f;

    CORVACalcFissure();
    ~CORVACalcFissure() override;
    CORVACalcFissure(const CORVACalcFissure&) = delete;
    CORVACalcFissure& operator=(const CORVACalcFissure&) = delete;

    // ---- commands --------------------------------------------------------
    // "Calc Fissures": per selected cloud (kind 1) or mesh, one object per
    // fissure ("Fissure %d" from 1, colour 0xFF2020, point size 4, spheres,
    // mosaic index from 0), the source kept. Failures name the object.
    void CalcFissures(const std::vector<CORVAObject*>& selection);
    // "Calc Fissure": per selected cloud or mesh, its axis ("Axis"), its
    // equator ("Equator") and one merged fissure object ("Fissure", empty
    // when every fissure was dropped).
    void CalcFissure(const std::vector<CORVAObject*>& selection);
    // "Calculate Fissure Areas": asks for the radius, then per selected mesh
    // its fissures, areas and borders ("Fissure %d", "Area %d", "Border %d",
    // each from 0); without "Keep old data" the source goes into the undo
    // step.
    void CalcFissureAreas(const std::vector<CORVAObject*>& selection);

    // ---- fissure search ------------------------------------------------------
    // Appends one new cloud per fissure found. 0 when at least one was found,
    // else -1. The cloud search works on a copy of the cloud: its points,
    // normals and tags stay as they were.
    int FindCloudFissures(CObjPtCloud& cloud, std::vector<CObjPtCloud*>& fissures);
    // The mesh's triangle tags end 0 for the selected triangles, -1 for the
    // others.
    int FindMeshFissures(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& fissures);
    // One region of either search: 1 when it is too small (49 points or
    // mesh samples at most), 0 when its fissure was appended, -1 when it has
    // no border or no medial point. `spacing` is the average point distance
    // of the selected points, the cloud search's unit of its radii.
    int AnalyseCloudPart(CObjPtCloud& part, float spacing, std::vector<CObjPtCloud*>& fissures);
    int AnalyseMeshPart(CObjTriMesh& part, std::vector<CObjPtCloud*>& fissures);
    // Appends to `output` the medial points of the closed outline of the
    // region, seen along z and lifted onto the region's topmost point under
    // each; computes the output's bounding box.
    void TraceMedialLine(CObjPtCloud& region, const CObjPtCloud& outline, CObjPtCloud& output);
    // Drops fissures of fewer than 10 points and those whose top lies below
    // the reference object's centre, appends the rest to `merged` and deletes
    // every cloud of the list (which ends empty). 0.
    int FilterAndMergeFissures(std::vector<CObjPtCloud*>& fissures, CORVAObject& reference, CObjPtCloud& merged);
    // The second step of FilterAndMergeFissures alone.
    void RemoveLowFissures(std::vector<CObjPtCloud*>& fissures, CORVAObject& reference);
    // Appends the points of the neighbourhood cloud's cloud whose tag is >= 0
    // and whose value is not less than the threshold; computes the output's
    // bounding box. 0, or -1 when none.
    int SelectByCurvature(CORVANbCloud& neighbours, const std::vector<float>& values, float threshold,
                          CObjPtCloud& output);
    // "Calc Fissure" on one object without touching the document: the
    // stump's axis point and direction, its equator and the merged fissures.
    // The equator search's code when that failed, -1 when no fissure was
    // found, else 0.
    int FindCloudStumpFissure(CObjPtCloud& cloud, float point[3], float direction[3], CObjPtCloud& equator,
                              CObjPtCloud& fissure);
    int FindMeshStumpFissure(CObjTriMesh& mesh, float point[3], float direction[3], CObjPtCloud& equator,
                             CObjPtCloud& fissure);
    // Diagnostic view of per-point values: a copy of the cloud's points
    // whose tags hold value x 1000 (truncated; 0 for negative values and
    // NaN, the largest tag for values beyond it, 0 for points without a
    // value when the vector is short) joins the
    // document without an undo entry (name and status those of the cloud);
    // every other document object is hidden and the
    // confidence display opens on the copy through the "Point-value view"
    // slot. Without a document nothing happens; without the slot the copy is
    // added and the objects hidden, and the log names the slot. Returns the
    // copy (owned by the document), or null.
    CObjPtCloud* ShowPointValues(CObjPtCloud& cloud, const std::vector<float>& values);

    // The "Point-value view" slot: opens the confidence display on the
    // cloud (a document object). Returns the opener it replaces.
    using PointValueView = std::function<void(CObjPtCloud& cloud)>;
    static PointValueView SetPointValueView(PointValueView view);

    // ---- fissure areas ---------------------------------------------------------
    // `fissures` may be null (the fissures are then deleted). Areas carry in
    // their triangle tags the indices of the mesh triangles they copy; border
    // i is the longest boundary loop of area i. 0 when at least one border
    // was found, else -1 (nothing handed out). The mesh's triangle tags end
    // as their own index inside the areas, -1 elsewhere.
    int FindFissureAreas(CObjTriMesh& mesh, float radius, std::vector<CObjPtCloud*>* fissures,
                         std::vector<CObjTriMesh*>& areas, std::vector<CObjPtCloud*>& borders);
    // `output` = the mesh without its steep (face normal z below 0.5) or
    // undercut (along +z) patches of more than 10 mm²; its triangle tags hold
    // the indices of the mesh triangles they copy, and so do the mesh's.
    void ExtractOcclusalSurface(CObjTriMesh& mesh, CObjTriMesh& output);
    // The variant on the part of the mesh free of undercuts along +z, holes
    // up to 10 mm² filled: every boundary loop of at least 0.5 mm of the
    // triangles within the radius of the fissures, resampled at 0.2 mm,
    // smoothed and put back onto the mesh. 0 or -1.
    int FindFissureAreasOnVisiblePart(CObjTriMesh& mesh, float radius, std::vector<CObjPtCloud*>* fissures,
                                      std::vector<CObjPtCloud*>& borders);

private:
    // Outline smoothing shared by both searches, then the medial line and
    // its space sampling into one new fissure (null when the line is empty).
    CObjPtCloud* TraceFissure(CObjPtCloud& region, CObjPtCloud& border, float sampleRadius);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
