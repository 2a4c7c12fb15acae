// The vertex-index file of feature points, "FeaturePts.bin".

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "document/MeshFileSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"

namespace {

constexpr const char* FeaturePointsFileName = "FeaturePts.bin";
// Cannot be mistaken for an entry of the record, because the vertex indices written are zero or
// more.
constexpr int32_t RecordMarker = -1;
constexpr float MarkerPointSize = 3.0f;

// The vertex nearest to p within the radius (squared), the lower index on
// equal distances; -1 when none lies that close.
int NearestVertexWithin(const CObjTriMesh& mesh, const CORVAPt& p, float radius2)
{
    // The value -1 also means that nothing was found yet, so the starting 0 of bestDistance2 is
    // never compared.
    int best = -1;
    float bestDistance2 = 0.0f;
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& q = mesh.m_vPoints[v];
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // The radius itself still counts as near. With radius2 = 4 and squared distances 5, 3, 1,
        // 1 the vertices 1 and 2 are taken in turn, and vertex 3 fails the strict comparison.
        if (d2 <= radius2 && (best < 0 || d2 < bestDistance2)) {
            best = static_cast<int>(v);
            bestDistance2 = d2;
        }
    }
    return best;
}

}   // namespace

std::filesystem::path CORVAIntraOralFunc::FeaturePointsPath()
{
    return orvena::platform::Env().UserDataFolder() / FeaturePointsFileName;
}

void CORVAIntraOralFunc::WriteFeaturePoints(const std::vector<CORVAObject*>& featureSelection,
                                            const std::vector<CORVAObject*>& meshSelection)
{
    orvena::platform::WaitCursor wait;
    // The user's data folder does not exist before the program first
    // writes into it.
    const std::filesystem::path path = FeaturePointsPath();
    // The overload with an error code does not throw; if the folder is still missing, opening the
    // file below decides.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Written beside the old file and renamed over it: a folder that does
    // not take the file leaves the previous one as it was.
    orvena::document::AtomicFileWriter out;
    if (!out.Open(path))
        return;
    // Feature points are taken only from a selection of exactly one object that is a point cloud.
    // Anything else leaves this null, and the file is then committed without records.
    auto* features = featureSelection.size() == 1 && featureSelection.front() &&
                             featureSelection.front()->GetKind() == kindPtCloud
                         ? dynamic_cast<CObjPtCloud*>(featureSelection.front())
                         : nullptr;
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : meshSelection)
        if (auto* mesh = object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr)
            meshes.push_back(mesh);
    if (features && !meshes.empty()) {
        // The first mesh sets the search radius for all of them. An average edge of 0.3 gives a
        // squared radius of 0.09, so a feature point 0.2 away (0.04) still finds its vertex.
        const float radius = meshes.front()->GetAverageEdgeLength();
        const float radius2 = radius * radius;
        CORVAView* view = orvena::document::ActiveViewOf(*this);
        for (size_t i = 0; i < meshes.size(); ++i) {
            const CObjTriMesh& mesh = *meshes[i];
            // A record is the marker, the vertex count of the mesh and the matched indices, with
            // no count of the matches: 500 vertices with matches 12 and 40 give -1, 500, 12, 40.
            // It ends at the next marker or the end of the file.
            out.WriteInt32(RecordMarker);
            out.WriteInt32(mesh.GetNumPoints());
            int written = 0;
            for (const CORVAPt& p : features->m_vPoints) {
                const int vertex = NearestVertexWithin(mesh, p, radius2);
                // Unmatched points leave no gap, so an index's place in the record does not tell
                // which feature point it came from.
                if (vertex < 0)
                    continue;
                out.WriteInt32(vertex);
                ++written;
                if (view) {
                    // The marker sits on the matched vertex, not on the feature point, and so
                    // shows what was written.
                    const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(vertex)];
                    const float position[3] = {v.x, v.y, v.z};
                    view->AddMarkerPoint(position, MarkerPointSize, 0);
                }
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("Mesh %d: %d/%d points\n", static_cast<int>(i), written,
                                      features->GetNumPoints());
        }
    }
    out.Commit();
}
