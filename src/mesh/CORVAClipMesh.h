#pragma once
// Laying curves onto triangle meshes and cutting meshes along them.
//
// A projection turns a polyline near a mesh into a chain of edge points:
// points exactly on mesh edges, each tagged with the edge identifier
// 3 · triangle + slot (slot k runs from corner k to corner (k + 1) mod 3; the
// same edge seen from the neighbouring triangle has another identifier), and
// ordered so that every two consecutive points lie in one common triangle.
// The clip splits every triangle the chain crosses and divides the mesh by
// growing a region from the left of the cut: for a closed curve running
// counter-clockwise seen from the side the triangle normals face, the inner
// mesh is the enclosed patch.
//
// A stack object of one operation (one object may run several projections
// one after the other). User-interface thread only.

#include <cstdint>
#include <memory>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAObject;

class CORVAClipMesh : public CORVABase {
public:
    CORVAClipMesh();
    ~CORVAClipMesh() override;

    // ---- projection (CORVAClipMesh_Projection.cpp) -----

    // Appends the chain of edge points of curve (at least 2 points) on mesh to
    // out. searchRadius >= 0: foot points by nearest point within that
    // distance; < 0: by rays along the curve points' normals. closed joins the
    // last foot point back to the first. Every triangle tag of the mesh is
    // overwritten. 0 on success, -1 on failure.
    int ProjectPolylineOntoMesh(const CObjPtCloud& curve, bool closed, CObjTriMesh& mesh, CObjPtCloud& out,
                                float searchRadius);

    // ---- clipping (CORVAClipMesh_Clip.cpp) -----

    // Cuts mesh along curve into inner (left of the curve) and outer (all
    // other triangles); projected receives the chain. The mesh keeps its
    // geometry; its triangle tags are all 0 afterwards. Progress between
    // progressFrom and progressTo per cent when both are greater than 0.
    // 0 on success, -1 on failure.
    int ClipMeshWithCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, bool closed, CObjTriMesh& inner,
                          CObjTriMesh& outer, CObjPtCloud& projected, int progressFrom, int progressTo,
                          float searchRadius);

    // ---- shared (CORVAClipMesh.cpp) -----

    // The triangle holding both edge points tagA and tagB (edge identifiers),
    // rewriting a tag to that triangle's identifier of the same edge when it
    // was seen from the neighbour; -1 when none. Needs the mesh's adjacency.
    static int FindCommonTriangle(const CObjTriMesh& mesh, int32_t& tagA, int32_t& tagB);

private:
    // The scratch path that receives each plane walk.
    CObjPtCloud m_ScratchPath;
    bool m_bPathFinderPrepared = false;
    // Only while false does a projection extend an open curve to the border.
    bool m_bSkipBorderExtension = true;
};
