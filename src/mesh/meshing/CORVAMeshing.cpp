#include "mesh/meshing/CORVAMeshing.h"

#include <memory>
#include <mutex>
#include <utility>

#include "core/Hooks.h"

namespace {

// Failure code of MergeMeshList while nothing is installed.
constexpr int NotInstalled = -1;
// Result of the cloud meshing, which is not built yet.
constexpr int NotBuilt = -1;

std::mutex g_mergeMutex;
std::shared_ptr<const CORVAMeshing::MergeMeshListImplementation> g_merge;

std::shared_ptr<const CORVAMeshing::MergeMeshListImplementation> CurrentMerge()
{
    std::lock_guard<std::mutex> lock(g_mergeMutex);
    return g_merge;
}

}   // namespace

CORVAMeshing::CORVAMeshing() = default;

CORVAMeshing::~CORVAMeshing() = default;

int CORVAMeshing::MergeMeshList(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out)
{
    // Not held during the joining: the shared pointer keeps the function
    // alive if it is replaced meanwhile.
    const std::shared_ptr<const MergeMeshListImplementation> merge = CurrentMerge();
    if (!merge) {
        orvena::hooks::ReportNotInstalled("Mesh-list merge");
        return NotInstalled;
    }
    return (*merge)(*this, meshes, out);
}

int CORVAMeshing::MeshCloud(CObjPtCloud& /*cloud*/, float /*searchRadius*/, float /*maxAngle*/,
                            float /*relativeRadius*/, int32_t /*limitRadius*/, CObjTriMesh& /*mesh*/,
                            int32_t /*postprocess*/, uint8_t /*quiet*/)
{
    return NotBuilt;
}

void CORVAMeshing::SetMergeMeshListImplementation(MergeMeshListImplementation implementation)
{
    std::shared_ptr<const MergeMeshListImplementation> next;
    if (implementation)
        next = std::make_shared<const MergeMeshListImplementation>(std::move(implementation));
    std::lock_guard<std::mutex> lock(g_mergeMutex);
    g_merge = std::move(next);
}

bool CORVAMeshing::HasMergeMeshListImplementation() { return CurrentMerge() != nullptr; }
