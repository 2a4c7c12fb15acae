#pragma once
// Shared pieces of the glue tool tests: a scratch folder, meshed bridge
// elements, and shape meshes whose only self-intersection lies between
// chosen vertices.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/BridgeCases.h"

namespace orvena::test {

class GlueScratchFolder {
public:
    GlueScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvena-glue-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~GlueScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    GlueScratchFolder(const GlueScratchFolder&) = delete;
    GlueScratchFolder& operator=(const GlueScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The element meshed as the case-file loader meshes its kind (a cement
// layer is not inverted here).
inline void MeshElement(const BridgeElement& element, CObjTriMesh& mesh)
{
    CObjPtCloud cloud, border;
    element.ToCloud(cloud);
    CTovak_Tools tools;
    if (element.code == ConnectorCode)
        tools.MeshConnector(cloud, mesh);
    else if (element.code == PonticCode)
        tools.MeshPontic(cloud, mesh, border);
    else
        tools.MeshStump(cloud, mesh, border);
}

// A mesh with the raster word of an M x P connector and M * P vertices, of
// which only two triangles are used: `piercing` crosses the big triangle
// `pierced` with two of its edges, so that the only self-intersection points
// lie on piercing's edges. Unused vertex r * M + m stands at (m, r, 50) + the
// offset, away from both triangles.
inline CObjTriMesh MakeCrossingMesh(int M, int P, const int (&piercing)[3], const int (&pierced)[3])
{
    CObjTriMesh mesh;
    for (int r = 0; r < P; ++r)
        for (int m = 0; m < M; ++m) {
            CORVAPt p;
            p.x = static_cast<float>(m);
            p.y = static_cast<float>(r);
            p.z = 50.0f;
            p.tag = r * 65536 + m;
            mesh.AddVertex(p);
        }
    const float small[3][3] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    const float big[3][3] = {{0.0f, -10.0f, -10.0f}, {0.0f, 10.0f, -10.0f}, {0.0f, 0.0f, 10.0f}};
    for (int k = 0; k < 3; ++k) {
        CORVAPt& a = mesh.m_vPoints[piercing[k]];
        a.x = small[k][0];
        a.y = small[k][1];
        a.z = small[k][2];
        CORVAPt& b = mesh.m_vPoints[pierced[k]];
        b.x = big[k][0];
        b.y = big[k][1];
        b.z = big[k][2];
    }
    mesh.m_vTriangles.emplace_back(piercing[0], piercing[1], piercing[2]);
    mesh.m_vTriangles.emplace_back(pierced[0], pierced[1], pierced[2]);
    CTovak_Tools::SetShapeRaster(mesh, M, P);
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals();
    return mesh;
}

}   // namespace orvena::test
