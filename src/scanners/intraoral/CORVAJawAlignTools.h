#pragma once
// Tool class of the jaw alignment from buccal range-image views: the axes and
// frame of a part, the pre-registration and best-fit registration of one part
// onto another, the five-start placement of a part, the refinement of a scan
// by best fit, the display meshes of parts, turning the view onto a part,
// moving a copy by another object's stored frame and the smoothing-and-meshing
// filter of ordered scans, with the commands 33409 "Filter", 33426 "Align
// Parts" and 33427 "Apply Trafo". Further sections: the row features and the
// segmentation of buccal views into parts, and the poses of pixel-array files.
//
// Ordered scans keep the raster position of every point in its tag (row in
// the high 16 bits, column in the low 16 bits) and the raster size in the
// object (height high, width low). Rigid transforms are a rotation row by row
// and a translation, p -> R·p + t (CORVAScanTransform).
//
// Created on the stack for one operation; owns no document object. Methods
// take objects by pointer or reference and never take ownership; results go
// into objects the caller created. 0 for success, -1 for failure unless said
// otherwise. User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CORVAPt;

class CORVAJawAlignTools : public CORVABase {
public:
    CORVAJawAlignTools();
    ~CORVAJawAlignTools() override;

    // Parts of a best-fit run that its callers read.
    struct BestFitResult {
        int32_t correspondingPoints = 0;
        float averageDistance = -1.0f;
    };

    // ---- axes, frames and registration of parts ---------------------------------

    // The part normal (normal of the point nearest the centre), the direction
    // of the longest chord within one raster row projected into the plane of
    // the normal, and cross = direction × normal. 0 or -1.
    int GetPartAxes(CObjPtCloud& cloud, float* cross, float* direction, float* normal);
    // Steps of GetPartAxes without the projection: the normalised longest
    // row chord. 0 or -1.
    int GetLongestRowDirection(const CObjPtCloud& cloud, float* direction);
    // R has the rows cross, direction, normal; t = -R·P. 0 or -1.
    int GetPartFrameAt(CObjPtCloud& cloud, const float* point, float* rotation, float* translation);
    // Maps the moving part's frame at P onto the fixed object's frame at its
    // centre. The fixed object is a point cloud or a mesh (its vertices). 0 or -1.
    int PreRegisterPart(CObjPtCloud& moving, const float* startPoint, CORVAObject& fixed, float* rotation,
                        float* translation);
    // Two-level best fit of the moving cloud onto the fixed object (which must
    // hold points); the fixed object's tags are kept through the runs. The
    // first level is applied once; the second starts from its result. 0 or -1.
    int BestFitPart(CObjPtCloud& moving, CORVAObject& fixed, float* rotation, float* translation,
                    int32_t& correspondingPoints, float& averageDistance);
    // Five starts (C ∓ s·cross, C ∓ s·direction, C), each pre-registered and
    // best-fitted; the best with more than 49 corresponding points moves the
    // cloud into the result, whose stored frame becomes the transform. 0 or -1.
    int AlignPart(CObjPtCloud& moving, float step, CORVAObject& fixed, CObjPtCloud& result);
    // AlignPart's choice: whether a run with `count` corresponding points
    // (more than 49) at `averageDistance` replaces the best so far (a best
    // average distance below 0: none yet).
    static bool ReplacesBestPlacement(int32_t count, float averageDistance, int32_t bestCount,
                                      float bestAverageDistance);
    // Mode 0 pre-registration then best fit, 1 pre-registration, 2 best fit;
    // any other mode a plain copy. 0 or -1.
    int AlignPartByMode(CObjPtCloud& moving, CORVAObject& fixed, CObjPtCloud& result, int mode);
    // Best fit of the cloud moved by (R, t) onto the reference; (R, t) become
    // the refined transform only when the registration succeeds.
    void RefineByBestFit(CObjPtCloud& cloud, CORVAObject& reference, int iterations, float searchRadius,
                         float* rotation, float* translation);
    // (R, t) -> (Rᵀ, -Rᵀ·t).
    static void InvertTransform(float* rotation, float* translation);
    // Three marker lines of the frame's axes in the active view.
    void DrawFrameAxes(const float* rotation, const float* translation);

    // ---- display, view and frames -----------------------------------------------

    // Meshes the raster part into the empty mesh, lifted by 0.05 along the
    // mean normal; the mesh stays empty when meshing fails.
    void MakePartDisplayMesh(CObjPtCloud& part, CObjTriMesh& mesh);
    // Right = cross axis, up = row direction, toward the eye = part normal;
    // the view stays as it is without axes.
    void ViewAlongPart(CObjTriMesh& mesh);
    // The object copied into the empty result of the same kind, moved by the
    // frame source's stored frame; the result keeps the object's raster size
    // and the object's own stored frame.
    void ApplyObjectFrame(CORVAObject& object, CORVAObject& frameSource, CORVAObject& result);
    // Smoothing (window half-size mask, every skip-th row and column) and
    // meshing (factor as the largest edge) of an ordered point cloud or mesh,
    // parts with fewer than minTriangles triangles removed. The result has
    // the input's raster size. 0 or -1.
    int PreprocessAndMesh(CORVAObject& object, CObjTriMesh& result, int32_t mask, int32_t skip, float factor,
                          int32_t minTriangles);

    // ---- commands ---------------------------------------------------------------

    // 33409 "Filter" on the selection.
    void Filter(const std::vector<CORVAObject*>& selection);
    // 33426 "Align Parts": the moving part is the selection's first object.
    void AlignParts(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& fixedPart);
    // 33427 "Apply Trafo": frameSource holds the one object whose stored frame
    // moves copies of the selected objects.
    void ApplyTrafo(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& frameSource);

    // ==== buccal curves and segmentation ===========================================
    // Bodies in CORVAJawAlignTools_Segment.cpp.

    // Fills the empty feature cloud with the row features of the range-image
    // mesh, row by row, in column order inside a row.
    void FindRowFeatures(CObjTriMesh& mesh, int32_t step, float maxAngle, CObjPtCloud& features);
    // Appends the kept feature vertices of one raster row (width cells, null
    // where empty) to out.
    void FindFeaturesInRow(const std::vector<CORVAPt*>& row, int32_t step, float maxAngle, std::vector<CORVAPt*>& out);
    // Appends new part clouds, largest first; the caller owns them.
    void SegmentIntoStrips(CObjTriMesh& mesh, CObjPtCloud& features, int32_t maxEndDiff, int32_t maxParts,
                           std::vector<CObjPtCloud*>& parts);
    // True when the part should be dropped.
    bool IsPartTooSmall(const CObjPtCloud& part, int32_t minPoints, int32_t minRows) const;
    // The angle in radians at a cell of a row, or -1.
    float AngleAtCell(const std::vector<CORVAPt*>& row, int32_t cell, int32_t step) const;
    // Scratch vector width × height: -1, 0 at the scan's points, 1 at listed vertices.
    void MarkRasterCells(CObjTriMesh& scan, const std::vector<CORVAPt*>& vertices);
    // 33420 feature points, 33423 "Segment Buccal View", 33425 "Filter Parts".
    void FeaturePoints(const std::vector<CORVAObject*>& selection);
    void SegmentBuccalViews(const std::vector<CORVAObject*>& meshes, const std::vector<CORVAObject*>& featureClouds);
    void FilterParts(const std::vector<CORVAObject*>& selection);

    // ==== pixel-array files and poses ==============================================
    // Bodies in CORVAJawAlignTools_Poses.cpp. A pose is twelve floats: the
    // rotation column by column, then the translation.

    // The object's pixel-array file: the import folder, the name and ".dat".
    // False for a name that names no file of the folder (empty, or with a
    // path separator or "..").
    static bool PixelArrayFileOf(const std::string& folder, const std::string& name, std::filesystem::path& path);
    bool PixelArrayFileOf(const CORVAObject& object, std::filesystem::path& path) const;
    // The pose line behind the heights (identity without a complete one).
    // -1 for a missing file, a first line that is no size line (the
    // six-number pose header included) or fewer heights than it says.
    static int ReadPoseFromPixelArrayFile(const std::filesystem::path& path, float* pose);
    // The pose line of the object's pixel-array file (identity without one). 0 or -1.
    int ReadPoseOfObject(const CORVAObject& object, float* pose);
    // Row-major rotation and translation of the object's pose. 0 or -1.
    int ReadPoseOfObjectTransposed(const CORVAObject& object, float* rotation, float* translation);
    // Replaces the pose line of the file; the file stays as it was on failure. 0 or -1.
    int WritePoseToPixelArrayFile(const std::string& path, const float* pose);
    // Number of chosen names (sorted), or -1 when cancelled.
    int SelectPixelArrayFiles(std::vector<std::string>& names, std::string& folder);
    // The result becomes the source moved by the pose, with the source's raster size.
    void ApplyPose(CObjTriMesh& source, CObjTriMesh& result, const float* pose);
    // ApplyPose with the pose of the mesh's file. 0 or -1.
    int AlignByPoseFile(CObjTriMesh& mesh, CObjTriMesh& result);
    // One pixel-array file as a mesh; pose may be null. 0 or -1.
    int ImportPixelArrayMesh(const std::string& path, CObjTriMesh& mesh, float* pose);
    void ImportPixelArrayMeshes();
    // 33410 "Align Scans", 33419 registration of the scans to their files.
    void AlignScans(const std::vector<CORVAObject*>& selection);
    void RegisterScansToPoseFiles(const std::vector<CORVAObject*>& selection);

    // The scratch vector, as the last user left it.
    const std::vector<int32_t>& Scratch() const { return m_Scratch; }

private:
    // BestFitPart: the fixed object's tags; FindFeaturesInRow: a row's
    // feature cells; MarkRasterCells: the raster marks.
    std::vector<int32_t> m_Scratch;
};
