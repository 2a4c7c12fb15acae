#pragma once
// The undercut analyser: which regions of a scanned model a tray seated and
// withdrawn along one direction cannot reach, how deep they are, the best
// insertion direction, their removal, and the 2.5-D hull surfaces these need.
//
// Direction convention: d is a unit vector from the model toward the side the
// tray comes from; the tray is withdrawn along +d. A surface point is free
// when it can be seen from far away along +d. Callers that turn the model so
// that the insertion direction becomes +z pass d = (0, 0, 1).
//
// Create one analyser on the stack for one operation, on the user-interface
// thread. Each entry overwrites the analysed mesh, the directions and the
// work cloud; the work cloud's tags then hold the classification of the last
// call.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAPt;

class CORVAUndercuts : public CORVABase {
public:
    CORVAUndercuts();
    ~CORVAUndercuts() override;
    CORVAUndercuts(const CORVAUndercuts&) = delete;
    CORVAUndercuts& operator=(const CORVAUndercuts&) = delete;

    // The boundary loop of `mesh` with the most points (the first of equal
    // ones) into `border`; each point's tag is the edge id 3·t + k of the
    // border edge that starts there. 0, or -1 when the mesh has no loop.
    int GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& border);

    // --- undercut analysis: classification, depths and classes ---

    // --- optimal insertion direction ---

    // --- undercut removal ---

    // --- 2.5-D height fields and remeshing ---

    // --- 2.5-D smoothing ---

    // Read by the height fields; nothing sets it, so it stays 0.
    int32_t m_nBorderPatch = 0;
    // Set by every analysis entry; not owned.
    CObjTriMesh* m_pMesh = nullptr;
    // The analysed mesh's vertices in vertex order; each tag holds its
    // classification.
    CObjPtCloud m_WorkCloud;
    // d, and -d along which the height fields cast their rays.
    float m_fDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fRayDirection[3] = {0.0f, 0.0f, 0.0f};
    // Base plane of ShowUndercutRegions only: the minimum corner of the
    // mesh's bounding box and (0, 0, 1).
    float m_fBasePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fBaseNormal[3] = {0.0f, 0.0f, 0.0f};
    // Hull pitch as a multiple of the analysed mesh's mean edge length.
    float m_fPitchFactor = 0.5f;
    // Scratch of the value smoothing, the median smoothing and radius queries.
    std::vector<float> m_vSmoothedValues;
    std::vector<float> m_vNeighbourValues;
    std::vector<CORVAPt*> m_vNeighbours;
    // Written by the height field's remeshing, read by the 2.5-D smoothing.
    int32_t m_nKeptVertices = -1;
    // Status-bar progress range (percent) of the running stage, and whether
    // stages report progress at all.
    int32_t m_nProgressStart = 0;
    int32_t m_nProgressEnd = 100;
    uint8_t m_bProgress = 1;
};
