#pragma once
// The meshing class: meshes made from point clouds and curves, and meshes
// joined into one. Only the joining of a mesh list is reachable yet, and only
// through an installed implementation (SetMergeMeshListImplementation); while
// none is installed MergeMeshList logs so and fails. The advancing-front
// meshing of a cloud (MeshCloud) is not built yet and always fails.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVAMeshing : public CORVABase {
public:
    // The joining looks for meeting surfaces within this many average edge
    // lengths and joins them up to this angle (degrees) between their normals.
    static constexpr float MergeDistanceFactor = 4.0f;
    static constexpr float MergeAngleLimitDeg = 120.0f;

    // The joining behind MergeMeshList: the meshing object, the meshes, the
    // output mesh. Returns 0 on success, anything else on failure.
    using MergeMeshListImplementation =
        std::function<int(CORVAMeshing& meshing, const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out)>;

    CORVAMeshing();
    ~CORVAMeshing() override;
    CORVAMeshing(const CORVAMeshing&) = delete;
    CORVAMeshing& operator=(const CORVAMeshing&) = delete;

    // Fills out with the meshes joined into one where they meet. 0 on
    // success; non-zero on failure, and always while no joining is installed
    // (out is then left as it was).
    int MergeMeshList(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out);

    // Advancing-front meshing of `cloud` into the empty `mesh` (search radius
    // in mm, maximum angle in radians, relative radius <= 0 off, limit radius
    // 1 on, postprocess 1 closes the borders, quiet 1 silent). 0 when the
    // mesh has triangles, else -1 with the mesh empty; not built yet, so
    // always -1 with the cloud and the mesh left as they are.
    int MeshCloud(CObjPtCloud& cloud, float searchRadius, float maxAngle, float relativeRadius, int32_t limitRadius,
                  CObjTriMesh& mesh, int32_t postprocess, uint8_t quiet);

    // MeshCloud takes the cloud's normals into account when set; off in a
    // new mesher.
    uint8_t m_bUseNormals = 0;

    // Installs the joining (an empty function removes it). Thread-safe; the
    // library that provides it calls it once at start-up, tests install
    // stand-ins.
    static void SetMergeMeshListImplementation(MergeMeshListImplementation implementation);
    static bool HasMergeMeshListImplementation();
};
