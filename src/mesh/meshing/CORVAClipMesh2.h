#pragma once
// The clip operator for curves that already lie on the mesh.
//
// Its curves carry their mesh location in the point tags: an edge
// identifier 3 · triangle + slot (>= 0, see CORVAClipMesh) for a point on a
// mesh edge, a negative tag for a point inside a triangle. Consecutive edge
// points ("anchors") lie in one common triangle; the points between them lie
// inside it. The cut divides every crossed triangle along the curve into
// pieces, labels them left (1) and right (2) of the curve's direction and
// grows the inner mesh from the left side, as the first operator does: for a
// closed curve running counter-clockwise seen from the side the triangle
// normals face, the inner mesh is the enclosed patch. There is no
// projection.
//
// A stack object of one operation. User-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAObject;

class CORVAClipMesh2 : public CORVABase {
public:
    CORVAClipMesh2();
    ~CORVAClipMesh2() override;

    // The command: asks "Keep old data" ("Clip Mesh With Curve", preset from
    // the "KOD" setting) and clips the mesh with every point-cloud curve of
    // `curves` (closed when its closed draw flag is set) as the first
    // operator's command does: undo step "Clip Mesh With Curve", "In"
    // (green, mosaic index 2i) and "Out" (red, 2i + 1) per curve, "Clipping
    // failed!" per failed curve, and the mesh taken out into the undo step
    // when a clip succeeded and the old data is not kept. Cancel: no change.
    void OnClipMeshWithCurve(CORVAObject* mesh, const std::vector<CORVAObject*>& curves);

    // Cuts mesh along curve into inner (left of the curve) and outer; both
    // get their bounding boxes. The mesh keeps its geometry and its triangle
    // tags; the curve is not changed. 0, or -1 on any failure (inner and
    // outer then as they were, unless the split had begun).
    int ClipMeshWithCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, bool closed, CObjTriMesh& inner,
                          CObjTriMesh& outer);

    // cutMesh becomes a copy of mesh (triangle tags 0) in which every crossed
    // triangle is replaced by the triangulated pieces of its division, with
    // the side labels 1 and 2 as tags, and one new vertex per curve point.
    // Unused vertices are dropped. Works on `curve`'s tags (restored before
    // returning). -1 (cutMesh then unusable) when an open curve's first or
    // last point, or every point of a closed one, has no edge location, two
    // consecutive anchors share no triangle, run along one edge with nothing
    // between them, or a later run finds no piece that holds both its ends.
    int CutMeshAlongCurve(CObjTriMesh& mesh, CObjPtCloud& curve, bool closed, CObjTriMesh& cutMesh);

    // As CORVAClipMesh::SplitByRegionGrowing.
    int SplitByRegionGrowing(CObjTriMesh& cutMesh, CObjTriMesh& inner, CObjTriMesh& outer);

    // As CORVAClipMesh::RemoveHandles.
    int RemoveHandles(CObjTriMesh& mesh, const CObjPtCloud& loop);

private:
    CObjPtCloud m_Scratch;
};
