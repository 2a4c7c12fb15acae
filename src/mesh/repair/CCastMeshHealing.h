#pragma once
// Makes a mesh from the modelling tools, a voxel merge or a construction step
// fit for further work, in place: needles, caps and fold-overs go first, then
// (full mode) self-intersections, multiple edges and small parts, and the
// small holes these steps leave are filled. Holes above MaxHoleArea mm² or
// with CORVAFillHole::AutomaticPointLimit border points or more stay open.
// The services it calls write nothing to the log; the whole run is timed as
// "Healing". A stack object; it never owns the mesh.

#include "core/CORVABase.h"

class CObjTriMesh;

class CCastMeshHealing : public CORVABase {
public:
    // Largest enclosed area (mm²) of a hole the healing fills.
    static constexpr float MaxHoleArea = 10.0f;

    CCastMeshHealing();
    ~CCastMeshHealing() override;
    CCastMeshHealing(const CCastMeshHealing&) = delete;
    CCastMeshHealing& operator=(const CCastMeshHealing&) = delete;

    // needleFlag 1: needles, caps and fold-overs are repaired first. fullFlag
    // non-zero: full mode, else only the small holes are filled.
    // smallPartMinimum: parts with fewer triangles are deleted (and parts of
    // fewer vertices after a self-intersection repair); a negative value keeps
    // only the largest part(s). Reports nothing: a step that fails leaves the
    // mesh as it left it and the next step runs.
    void HealMesh(CObjTriMesh& mesh, int needleFlag, int fullFlag, int smallPartMinimum);

    // Progress range in per cent; with a negative start nothing touches the
    // progress bar. A step a fraction f through the healing shows
    // (start + (end - start) f) · 10 per mille.
    int m_nProgressStart = -1;
    int m_nProgressEnd = 100;

private:
    void ShowProgress(double fraction);
};
