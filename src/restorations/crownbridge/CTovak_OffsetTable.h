#pragma once
// Offset tables of shape meshes: one float per vertex, in mm, positive a
// reduction depth along the inward normal, negative an outward move. The
// wall-thickness table and check against an offset coping, the full
// reduction by tooth sectors, the partial reduction over the area inside a
// transition curve, the two offset table files in the "DataPath" folder and
// the six show commands that display a table on its shape.
//
// Every computation first sizes the table to the shape's vertex count (cut
// or extended with zeros; existing entries keep their values). Integer
// results are 0 on success and -1 on failure unless said otherwise.
//
// The area fill and the distance smoothing are the base class's.
//
// Created on the stack for one operation; user-interface thread only (the
// scratch vector makes it non-reentrant).

#include <vector>

#include "restorations/crownbridge/CTovak_ReductionArea.h"

class CObjPtCloud;
class CObjTriMesh;

class CTovak_OffsetTable : public CTovak_ReductionArea {
public:
    static constexpr const char* OstFileName = "offsettable.ost";
    static constexpr const char* OtdFileName = "offsettable.otd";
    static constexpr const char* DisplayTitle = "Show OffsetTable";
    static constexpr int DisplayTemplate = 367;
    // A coping hit along the outward normal closer than this lies outside
    // the shape: the vertex must move out onto it.
    static constexpr float InverseLimit = 3.0f;
    static constexpr float GridCellFactor = 0.7f;
    // Full reduction defaults, mm.
    static constexpr float DefaultMesial = 0.3f;
    static constexpr float DefaultDistal = 0.2f;
    static constexpr float DefaultOral = 0.0f;
    static constexpr float DefaultBuccal = 0.1f;
    static constexpr float DefaultOcclusal = 0.5f;
    static constexpr float DefaultApical = 0.4f;
    // Partial reduction: the asked distance's preset, the edge blending.
    static constexpr float DefaultDistance = 0.3f;
    static constexpr float BlendRadius = 0.5f;

    CTovak_OffsetTable();
    ~CTovak_OffsetTable() override;
    CTovak_OffsetTable(const CTovak_OffsetTable&) = delete;
    CTovak_OffsetTable& operator=(const CTovak_OffsetTable&) = delete;

    // Commands 33375; 33376, 33378, 33396; 33377, 33379. A null coping means
    // no wall-thickness limit. On success the files are written and the
    // display opens over the shape; on failure nothing is written or shown.
    void ShowWallThickness(CObjTriMesh* shape, CObjTriMesh* coping);
    void ShowFullReductionOffsets(CObjTriMesh* shape, CObjTriMesh* coping, int sectorFlag);
    void ShowOffsetTable(CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud* curve);

    // Limits the table by the coping: the last M entries become 0; a coping
    // surface less than 3 mm out along the normal and facing the same way
    // gives -d; else an inward hit closer than the entry limits it. Returns
    // the number of changed entries (limited plus inverse).
    int CheckWallThickness(std::vector<float>& table, CObjTriMesh& shape, CObjTriMesh& coping);
    int ComputeWallThicknessTable(CObjTriMesh& shape, CObjTriMesh& coping, std::vector<float>& table);
    // Sector flag 0 asks the six values (418) with the view's axes; 1 gives
    // the sector codes as the table, unsmoothed. 0, or -1 on Cancel/failure.
    int ComputeFullReduction(CObjTriMesh& shape, CObjTriMesh* coping, std::vector<float>& table, int sectorFlag);
    int ComputeRegionOffsets(std::vector<float>& table, const float buccalAxis[3], const float mesialAxis[3],
                             const float occlusalAxis[3], float mesial, float distal, float occlusal, float apical,
                             float buccal, float oral, CObjTriMesh& shape, CObjTriMesh* coping, int sectorFlag);
    // A negative distance asks it (419, preset 0.3).
    int ComputePartialReduction(CObjTriMesh& shape, CObjTriMesh* coping, CObjPtCloud& curve, std::vector<float>& table,
                                float distance);
    int ComputeAreaOffsets(std::vector<float>& table, CObjTriMesh& shape, CObjTriMesh* coping, CObjPtCloud& curve,
                           float distance);
    // "offsettable.ost" (little-endian doubles) and "offsettable.otd"
    // ("%.5f\n") in the "DataPath" folder, meridian by meridian; a failed
    // ".ost" skips the ".otd". Each file is replaced whole or not at all.
    void WriteOffsetTableFiles(CObjTriMesh& shape, const std::vector<float>& table);
    // M x P values, meridian by meridian from the apex (repeated on every
    // meridian) to the margin or bottom apex; ends at a failing meridian.
    void GetValuesByMeridian(CObjTriMesh& shape, const std::vector<float>& table, std::vector<float>& values);
};
