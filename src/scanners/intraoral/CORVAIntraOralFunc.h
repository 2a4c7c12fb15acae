#pragma once
// Function class of the intraoral scan tools: the import of intraoral scans
// (ASCII pixel grids ".asc", STL files and RivIRO scanner files ".dat") and
// their meshing, the feature-point file "FeaturePts.bin" and the curvature
// feature points of meshes (commands 33287 and 33295), and the merging of
// several scans into one mesh.
//
// Ordered scans keep the raster position of every point in its tag (row in
// the high 16 bits, column in the low 16 bits) and the raster size in the
// object (height high, width low).
//
// Created on the stack for one command, or embedded in the merge tool for as
// long as it lives; only the scan counter persists between calls.
// User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CORVAPt;

class CORVAIntraOralFunc : public CORVABase {
public:
    CORVAIntraOralFunc();
    ~CORVAIntraOralFunc() override;

    // ---- import -----------------------------------------------------------------

    // Asks for one or more scan files and imports each, in ascending byte
    // order of their names. With keepOutOfDocument clear every imported object
    // is added to the document; with it set nothing is added, every object but
    // the returned one is deleted and the caller owns the result. Returns the
    // object of the last file read, or null.
    CORVAObject* ImportIntraOralScans(bool keepOutOfDocument);
    // The merge tool's entry: ImportIntraOralScans with the flag set.
    CORVAObject* ImportScansForMerge();

    // Reads a pixel grid and builds its triangle mesh into the empty mesh.
    // 0, or -1 (the mesh stays empty).
    int ImportPixelGridMesh(const std::string& path, CObjTriMesh& mesh);
    // Reads a RivIRO scanner file and builds its mesh into the empty mesh,
    // keeping only its highest part. 0 or -1.
    int ImportRivIROScanMesh(const std::string& path, const std::string& name, CObjTriMesh& mesh);
    // The pixel-grid reader: fills the empty cloud. 0 or -1; on failure the
    // points read so far stay in the cloud.
    int ReadPixelGridFile(const std::string& path, CObjPtCloud& cloud);
    // The reader of "ior", "oke" and "err": reads nothing, always -1.
    int ReadIORFile(const std::string& path);
    // One file each, without a dialog: a new mesh named `name` with the
    // status "Imported", added to the document unless keepOutOfDocument is
    // set. Null on failure.
    CObjTriMesh* ImportPixelGridFile(const std::string& path, const std::string& name, bool keepOutOfDocument);
    CObjTriMesh* ImportRivIROFile(const std::string& path, const std::string& name, bool keepOutOfDocument);
    // Imports "V_%02d.stl" (scan counter) from the settings' data folder,
    // kept out of the document, and counts on when the file was read.
    CORVAObject* ImportNextNumberedScan();
    // The path ImportNextNumberedScan reads for the current counter.
    std::filesystem::path NumberedScanPath() const;

    // ---- feature points ---------------------------------------------------------

    // Command 33287: writes "FeaturePts.bin" into the user's data folder from
    // the one point cloud of featureSelection and the meshes of meshSelection.
    void WriteFeaturePoints(const std::vector<CORVAObject*>& featureSelection,
                            const std::vector<CORVAObject*>& meshSelection);
    // Where WriteFeaturePoints writes: "FeaturePts.bin" in the user's data folder.
    static std::filesystem::path FeaturePointsPath();
    // Command 33295: concave and convex curvature feature points of the
    // selected meshes.
    void CalculateFeaturePoints(const std::vector<CORVAObject*>& selection);

    // ---- helpers ----------------------------------------------------------------

    // The text behind the last "." of the path, lower-cased ("" without one).
    static std::string GetLowerExtension(const std::string& path);
    // x ← 0.6 − (x + 15.4), y ← 11.5 − (y + 14.43).
    static void ShiftPosition2D(float& x, float& y);
    // Reduces the mesh to its edge-connected part whose centre lies highest in
    // z (the first of equal ones); a mesh of one part stays as it is.
    void KeepHighestPart(CObjTriMesh& mesh);

    // ---- scan merging -----------------------------------------------------------
    // Several scans of one jaw fused into one mesh: matched as point clouds,
    // thinned by averaging the points on the same piece of surface, meshed
    // again. Bodies in CORVAIntraOralFunc_Merge.cpp.

    // Fills the empty result mesh, which is none of the inputs; the input
    // meshes are not changed. 0 or -1.
    int MergeScans(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& result);
    // Appends the merged points of the clouds to the result cloud; the tags of
    // the input points are overwritten with 1. 0; -1 (nothing changed) when the
    // result cloud is one of the inputs.
    int MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& result, float radius, float halfLength,
                    float normalLimit);
    // The averaging of one group: mean position, normalised normal sum,
    // default colour, tag 1. 0, or -1 for an empty list.
    int AveragePoints(const std::vector<CORVAPt*>& points, CORVAPt& result);
    // Moves each cloud in place by its 12 floats (rotation column by column,
    // then the translation; R·p + t).
    void ApplyTransforms(const std::vector<CObjPtCloud*>& clouds, const std::vector<float>& transforms);
    // Command "Merge Scans" on the selected meshes.
    void MergeScansCommand(const std::vector<CORVAObject*>& selection);
    // The orientation vote of MergeScans: 100 random points of the cloud
    // compare their normals with their nearest triangles' normals, and the
    // mesh is inverted when fewer agree than disagree. 1 inverted, 0 kept, -1
    // when the inversion failed (mesh unchanged).
    int VoteOrientation(const CObjPtCloud& cloud, CObjTriMesh& mesh);

    // Seconds spent in each stage by the last MergeScans (0 for a stage it
    // did not reach), for the benchmark.
    struct MergeStageTimes {
        double matching = 0.0, merging = 0.0, meshing = 0.0, vote = 0.0;
    };
    MergeStageTimes m_MergeTimes;

    // ---- end of scan merging ----------------------------------------------------

    // Numbers the files of ImportNextNumberedScan; starts at 1.
    int32_t m_nScanCounter = 1;
};
