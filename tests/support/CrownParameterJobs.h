#pragma once
// Reduction jobs on disk for tests: a temporary folder holding the analytic
// crown "crown.asc" (36 x 20), its offset coping "coping.asc" (1 mm narrower
// and lower) and a pontic "pontic.asc", and the parameter file "job.log"
// written into it. The crown is seen along -y (buccal), x mesial, z
// occlusal. The folder goes with the object. Beside it the checks of what a
// reduction left in the document.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

namespace orvena::test {

class ParameterJobFolder {
public:
    explicit ParameterJobFolder(const std::string& tag)
        : m_folder(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_ok = WriteShape("crown.asc", false, {});
        CrownShape inner;
        inner.a -= 1.0f;
        inner.b -= 1.0f;
        inner.capHeight -= 1.0f;
        m_ok = WriteShape("coping.asc", false, inner) && m_ok;
        m_ok = WriteShape("pontic.asc", true, {}) && m_ok;
    }
    ~ParameterJobFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ParameterJobFolder(const ParameterJobFolder&) = delete;
    ParameterJobFolder& operator=(const ParameterJobFolder&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    // All three shapes were written.
    bool Ok() const { return m_ok; }

    // "job.log": a comment, the section "Params", the axes unless left out,
    // then the given lines.
    std::filesystem::path WriteJob(const std::string& lines, bool axes = true) const
    {
        const std::filesystem::path path = m_folder / "job.log";
        std::ofstream out(path);
        out << "; reduction job\n[Params]\n";
        if (axes)
            out << "BuccalAxis0=0\nBuccalAxis1=-1\nBuccalAxis2=0\nMesialAxis0=1\nMesialAxis1=0\nMesialAxis2=0\n"
                   "OcclusalAxis0=0\nOcclusalAxis1=0\nOcclusalAxis2=1\n";
        out << lines;
        return path;
    }

    // The six sector values of a full reduction.
    static std::string FullValues()
    {
        return "MesialBlendingThickness=0.3\nDistalBlendingThickness=0.2\nOcclusalBlendingThickness=0.5\n"
               "VestibularBlendingThickness=0.1\nOralBlendingThickness=0.0\nApicalBlendingThickness=0.4\n";
    }
    // A partial reduction of 0.3 mm of the crown against the coping.
    static std::string PartialJob(int toothType, const std::string& horizontal, const std::string& vertical)
    {
        return "Input=crown.asc\nOffset=coping.asc\nToothType=" + std::to_string(toothType) +
               "\nVestibularBlendingThickness=0.3\nHorAngle=" + horizontal + "\nVerAngle=" + vertical + "\n";
    }

private:
    bool WriteShape(const std::string& name, bool pontic, const CrownShape& crown) const
    {
        CObjPtCloud cloud;
        if (pontic)
            MakePonticShape(cloud, 36, 20, crown);
        else
            MakeStumpShape(cloud, 36, 20, crown);
        CTovak_Tools shapes;
        return shapes.WriteAscShape((m_folder / name).string(), cloud) == 0;
    }

    std::filesystem::path m_folder;
    bool m_ok = false;
};

// The document's objects with this status text, in list order.
inline std::vector<CORVAObject*> ObjectsWithStatus(const CORVADoc& doc, const std::string& status)
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetStatus() == status)
            found.push_back(o);
    return found;
}

// Vertices of the mesh more than 0.05 mm inside the coping.
inline int CountInsideCoping(const CObjTriMesh& mesh, CObjTriMesh& coping)
{
    coping.EnsureMeshEdges();
    const CORVAMeshGrid* grid = coping.GetMeshGrid(0.7f * coping.GetAverageEdgeLength());
    int inside = 0;
    for (const CORVAPt& p : mesh.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        float s, t, d;
        int location;
        if (grid->FindNearestTriangle(q, 1.0f, s, t, d, location, true) && d < -0.05f)
            ++inside;
    }
    return inside;
}

}   // namespace orvena::test
