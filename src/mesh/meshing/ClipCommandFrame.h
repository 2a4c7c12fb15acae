#pragma once
// The frame both "Clip Mesh With Curve" commands share once their question
// is answered: one undo step "Clip Mesh With Curve", the wait cursor,
// "Clipping..." (when there is a curve) and "Ready", then for the i-th
// curve an "In" mesh (green, mosaic index 2i) and an "Out" mesh (red,
// 2i + 1) of the mesh as it was, with its display mode, or the message
// "Clipping failed!" when that curve does not clip. Without "Keep old data"
// the mesh leaves the document into the undo step once a clip succeeded.
// Curves that are null or the mesh itself are passed over.

#include <functional>
#include <vector>

class CORVABase;
class CORVAObject;
class CObjTriMesh;

namespace orvena::mesh {

using CurveClip = std::function<int(const CORVAObject& curve, CObjTriMesh& in, CObjTriMesh& out)>;

void RunClipCommand(const CORVABase& owner, CObjTriMesh& mesh, const std::vector<CORVAObject*>& curves,
                    bool keepOldData, const CurveClip& clip);

}   // namespace orvena::mesh
