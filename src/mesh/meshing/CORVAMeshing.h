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

class CORVAObject;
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

    // ---- from a raw scan to a clean mesh, and the meshing commands ----------------------
    // (CORVAMeshing_Pipeline.cpp, CORVAMeshing_Commands.cpp)

    // The smoothing of a pipeline run: smoothing levels 1 to 3 smooth the
    // cloud with these settings (radius in average point distances, passes,
    // move limit in mm); any other level leaves it as it is.
    struct SmoothingPreset {
        float radiusFactor = 0.0f;
        int32_t iterations = 0;
        float moveLimit = 0.0f;
    };
    // False (preset untouched) for a level without smoothing.
    static bool GetSmoothingPreset(int32_t smoothing, SmoothingPreset& preset);

    // The whole way from a raw scan cloud to a clean mesh, each stage timed in
    // the log: space sampling with the sample radius in mm (below 0: none),
    // smoothing by its level, advancing-front meshing with 4 average point
    // distances and 120 degrees, single-vertex connections split, holes up to
    // maxHoleArea (mm²) filled, small parts dropped (SplitParts with the
    // split limit), then reduction to the tolerance in mm (below 0: none).
    // The cloud is only read (its search caches may be built). 0 with the
    // result in mesh (which the caller hands in empty); -1 at the first stage
    // that fails or when nothing is left, mesh then as it was.
    int MeshCloudMeta(CObjPtCloud& cloud, CObjTriMesh& mesh, float sampleRadius, int32_t smoothing, float tolerance,
                      float maxHoleArea, int32_t splitLimit);
    // Drops the edge-connected parts of the mesh with fewer points than the
    // greater of 5 and the limit (a limit below 0 stands for the point count of
    // the largest part, so only parts of that size stay); the others are
    // oriented outwards by ray shooting unless m_bUseNormals is set. The parts
    // are merged back in the order of their lowest triangle; logs the number of
    // parts dropped when there were two or more. A mesh that cannot be split
    // (a corner outside its points) is left as it is.
    void SplitParts(CObjTriMesh& mesh, int32_t splitLimit);

    // The commands on the selection: each asks for its parameters ("Keep old
    // data" preset from the setting "KOD"), and Cancel changes nothing. On OK,
    // one undo step "Mesh Clouds" ("Patch Mesh"), one new mesh "Meshed" per
    // cloud with the cloud as its source, a message for every cloud that
    // failed and the loop going on. Objects of other kinds are passed over.
    // "Mesh Cloud": MeshCloud with the radius in average point distances and
    // the cloud's normals when it has them.
    void OnMeshCloud(const std::vector<CORVAObject*>& clouds);
    // "Interpolate Cloud": MeshCloud with its closing of borders, the search
    // radius in mm, without the cloud's normals.
    void OnInterpolateCloud(const std::vector<CORVAObject*>& clouds);
    // "Mesh Cloud Meta": MeshCloudMeta with the sample radius in average
    // point distances.
    void OnMeshCloudMeta(const std::vector<CORVAObject*>& clouds);
};
