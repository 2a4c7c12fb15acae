#pragma once
// Drawing of measured objects in their deviation colours (one RGB triple per
// point or vertex, as CBandColorScale::ComputeColors and
// CRampColorScale::ComputeColors give them), for the compare tools'
// overlays. Colours go through vertex arrays with a colour array, the same
// colours per vertex as one glColor3f before each vertex. OpenGL 1.x; needs
// a current context; user-interface thread.

#include <vector>

class CORVAObject;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;

namespace DeviationDrawing {

// Lit, smooth-shaded triangles with the colours as diffuse material (colour
// material on both faces), vertex normals of the mesh. Triangles naming a
// vertex without a colour are left out. Lighting state restored.
void DrawMesh(const CObjTriMesh& mesh, const std::vector<float>& rgb);
// The mesh's vertices as points of the given size (pixels).
void DrawMeshVertices(const CObjTriMesh& mesh, const std::vector<float>& rgb, float pointSize);
// The cloud's points (as many as have colours) as unlit points.
void DrawCloud(const CObjPtCloud& cloud, const std::vector<float>& rgb, float pointSize);
void DrawCloud(const CObjPointCloud& cloud, const std::vector<float>& rgb, float pointSize);
// One of the above by the object's kind (1, 2 or 17; other kinds draw
// nothing); a mesh draws its triangles when shaded, else its vertices.
void DrawObject(CORVAObject& object, const std::vector<float>& rgb, float pointSize, bool shaded);

}   // namespace DeviationDrawing
