// The Gaussian sphere: the unit normals of a cloud or a mesh as a cloud.

#include <memory>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::document::ObjectCommand;

namespace {

// The estimates reach this many average point distances or edge lengths.
constexpr float kSphereRadiusFactor = 4.0f;

}   // namespace

// Appends one point per usable normal, placed at the normal's own coordinates. Unit normals
// therefore land on a sphere of radius 1 around the origin, and points whose normals agree fall
// together.
void CORVAEditFunc::CloudNormalsToSphere(const CObjPtCloud& cloud, CObjPtCloud& result, float radius)
{
    // The estimate runs on a copy: the cloud's own normals and tags stay.
    CObjPtCloud work(cloud);
    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    func.ComputeNormals(work, radius, 1);
    // A negative tag after the estimate leaves the point out, so the result can hold fewer points
    // than the cloud.
    for (const CORVAPt& p : work.m_vPoints)
        if (p.tag >= 0) {
            const float normal[3] = {p.nx, p.ny, p.nz};
            result.m_vPoints.push_back(CORVAPt::At(normal));
        }
    result.ComputeBoundingBox();
}

// Works like the cloud version, but GetNormalCloud writes straight into the result and the points
// are moved afterwards.
void CORVAEditFunc::MeshNormalsToSphere(CObjTriMesh& mesh, CObjPtCloud& result, float radius)
{
    // Points that were in the result before the call lie below this index and keep their
    // positions.
    const size_t first = result.m_vPoints.size();
    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    func.GetNormalCloud(mesh, result, radius);
    for (size_t i = first; i < result.m_vPoints.size(); ++i) {
        CORVAPt& p = result.m_vPoints[i];
        // The normal replaces the position and also stays in its own fields. A point at (12, 5, 3)
        // with normal (0, 0, 1) moves to (0, 0, 1).
        p.x = p.nx;
        p.y = p.ny;
        p.z = p.nz;
    }
    result.ComputeBoundingBox();
}

// Makes a new point cloud for each cloud or mesh, whatever the type of the source. The radius
// follows the source's own scale: an average spacing or edge length of 0.25 gives 1.0.
void CORVAEditFunc::OnGaussianSphere(const std::vector<CORVAObject*>& selection)
{
    const ObjectCommand command{.undoLabel = "Gaussian Sphere",
                                .statusText = "Gaussian sphere...",
                                .resultStatus = "Gaussian Sphere"};
    const auto accepts = [](const CORVAObject& object) {
        // The casts also let derived types through, and the function below tests the types in the
        // same order.
        return dynamic_cast<const CObjPtCloud*>(&object) || dynamic_cast<const CObjTriMesh*>(&object);
    };
    orvena::document::RunObjectCommand(*this, command, selection, accepts,
                                       [this](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                                           auto result = std::make_unique<CObjPtCloud>();
                                           if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source))
                                               CloudNormalsToSphere(*cloud, *result,
                                                                    kSphereRadiusFactor *
                                                                        cloud->GetAveragePointDistance());
                                           else {
                                               // Whatever passed the filter and is not a cloud is a
                                               // mesh; the reference cast would throw for another
                                               // type.
                                               auto& mesh = dynamic_cast<CObjTriMesh&>(source);
                                               MeshNormalsToSphere(mesh, *result,
                                                                   kSphereRadiusFactor * mesh.GetAverageEdgeLength());
                                           }
                                           return result;
                                       });
}
