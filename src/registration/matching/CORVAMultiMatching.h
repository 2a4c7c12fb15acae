#pragma once
// Universal Matching: several overlapping scans (point clouds and meshes)
// registered onto each other at once, starting where they are stored, the
// first object of the run held fixed. An iterative-closest-point scheme on
// random samples: every iteration projects each object's samples onto the
// other objects within a search radius, groups the objects connected by
// pairs into parts and adjusts each part's transforms by least squares
// (CORVAMatchingFunc). A first level with a wide search radius and a second
// with the radius of one point spacing each end through a convergence check
// on the average pair distance.
//
// Each object's lock bits are the low byte of its auxiliary integer
// (m_nScanGridSize): bit k (0 to 5) holds translation x, y, z, angle x, y, z;
// 0 moves freely, 56 keeps the rotations, -1 holds everything.
//
// Transforms out: 12 floats per object in the run's order, the rotation
// column by column, then t; p' = R·p + t maps the object's stored
// coordinates into the frame of the fixed object. Rotations handed to the
// replace operations are row by row.
//
// Results: 0, or -3 when there is nothing to match (an iteration without any
// pair, fewer than two objects). The matcher's normals are the run's own: the
// document's clouds keep their normals and point tags.
//
// Lives on the caller's stack for one operation; user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchingFunc.h"

class CORVAObject;
class CObjLine;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;
class CORVAMultiMatchingData;

class CORVAMultiMatching : public CORVABase {
public:
    static constexpr int32_t kNothingToMatch = -3;

    // The settings of the two levels of a precision (CConvCheck::Init).
    struct LevelSchedule {
        int32_t total;
        int32_t minimum[2], maximum[2], inRow[2];
        float tolerance[2];
    };

    CORVAMultiMatching();
    ~CORVAMultiMatching() override;

    // Objects: clouds (kind 1) and meshes (kind 2), the first held fixed.
    // searchFactor × the target's spacing is the level-1 radius;
    // normalFactor below 0 uses the clouds' own normals, else it is the
    // radius factor for estimating them. transforms: 12 per object, written
    // only on success; avgDistance and avgPairs of the last iteration.
    int32_t UniversalMatching(const std::vector<CORVAObject*>& objects, float searchFactor, float normalFactor,
                              int32_t sampleCount, int32_t precision, int32_t minPairs, bool show, bool log,
                              float* transforms, float& avgDistance, int32_t& avgPairs);
    // Runs the matching on the document's objects and replaces each cloud,
    // mesh and indexed cloud by a moved copy with the status "Matched" (one
    // undo step "Matching"). fixedIndex: the object held fixed. -3 for fewer
    // than two objects or a fixed index outside the list, before any change.
    int32_t MatchObjects(const std::vector<CORVAObject*>& objects, float searchFactor, float normalFactor,
                         int32_t sampleCount, int32_t precision, int32_t minPairs, int32_t fixedIndex);
    // The same with meshes matched through their vertices (with their
    // normals: the normal factor becomes -1 when every working object has
    // normals); a mesh is still replaced by a moved mesh.
    int32_t MatchScans(const std::vector<CORVAObject*>& objects, float searchFactor, float normalFactor,
                       int32_t sampleCount, int32_t precision, int32_t minPairs, int32_t fixedIndex);

    // Every object visible, the view's markers emptied, the view redrawn.
    void RestoreVisibility(const std::vector<CORVAObject*>& objects);
    // Position by position: a new cloud copy of every indexed cloud (kind
    // 17; the copy takes over the auxiliary integer and is appended to
    // `temporaries`, which the caller deletes), the object itself otherwise.
    void ConvertPointClouds(const std::vector<CORVAObject*>& objects, std::vector<CORVAObject*>& working,
                            std::vector<CORVAObject*>& temporaries);
    // The same for meshes (kind 2): their vertices with normals.
    void ConvertMeshes(const std::vector<CORVAObject*>& objects, std::vector<CORVAObject*>& working,
                       std::vector<CORVAObject*>& temporaries);

    // A moved copy (p -> R·p + t, R row by row) added to the document in
    // place of the object, with the status text; returns the copy.
    CObjPtCloud* ReplaceByTransformedCloud(CObjPtCloud* cloud, const float* t, const float* R,
                                           const std::string& status);
    CObjPointCloud* ReplaceByTransformedPointCloud(CObjPointCloud* cloud, const float* t, const float* R,
                                                   const std::string& status);
    CObjTriMesh* ReplaceByTransformedMesh(CObjTriMesh* mesh, const float* t, const float* R, const std::string& status);
    CObjLine* ReplaceByTransformedLine(CObjLine* line, const float* t, const float* R, const std::string& status);

    // One adjustment of every part and the update of its samples; the
    // average of the parts' distances into `average`.
    void AdjustAllParts(CORVAMultiMatchingData& data, float& average, int32_t parts);
    // The level table of a precision (any other value: 20 iterations).
    static LevelSchedule GetLevelSchedule(int32_t precision);
    // Two plot windows of the average distances of a run: "Matching
    // Convergence Level1" over entries 0 to lastLevel1, "Matching Convergence
    // Level2" over the rest.
    void ShowConvergenceHistograms(const std::vector<float>& values, int32_t lastLevel1);
    // Name, "Rotationsmatrix:", the three rows, "Translationsvektor:", t.
    void LogTransform(const CORVAObject& object, const float* t, const float* R);

    CORVAMatchingFunc m_Adjustment;
    int32_t m_nLevel = 0;
    float m_fSearchFactor = 0.0f;
    bool m_bShow = true;
    bool m_bLog = true;
    bool m_bSingleProjections = false;
    // After MatchObjects or MatchScans, position by position: the copy that
    // replaced each object, null where the object stayed (other kinds, or a
    // failed run). A tool that set lock bits in the auxiliary integers for
    // the run gives the copies their objects' own values back through it.
    std::vector<CORVAObject*> m_vReplacements;

private:
    int32_t MatchWorking(const std::vector<CORVAObject*>& objects, std::vector<CORVAObject*>& working,
                         std::vector<CORVAObject*>& temporaries, float searchFactor, float normalFactor,
                         int32_t sampleCount, int32_t precision, int32_t minPairs, int32_t fixedIndex);
    void SetStatusText(const std::string& text);
    // A line through the monitor even while its logging is off.
    void LogAlways(const char* text);
};
