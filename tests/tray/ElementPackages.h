#pragma once
// The tray's handle element for the tests of the tools that place elements;
// the packages they come in are written by support/ElementPackageFiles.h.

#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/ElementPackageFiles.h"
#include "support/MeshShapes.h"

namespace orvena::test {

inline std::vector<float> ElementSteps(float from, float to, float step)
{
    std::vector<float> v;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        v.push_back(from + step * static_cast<float>(i));
    return v;
}

// A handle block standing on z = 0 (x in [-2, 2], y in [-4, 4], up to
// z = 15) on a 0.5 mm grid: more vertices than the built-in pin's fold
// vertex index names.
inline CObjTriMesh MakeHandleElement()
{
    CObjTriMesh handle = MakeGridBox(ElementSteps(-2.0f, 2.0f, 0.5f), ElementSteps(-4.0f, 4.0f, 0.5f),
                                     ElementSteps(0.0f, 15.0f, 0.5f));
    handle.UpdateNormals();
    handle.ComputeBoundingBox();
    return handle;
}

// The vertex with the largest z: the handle's fold vertex.
inline int HighestVertex(const CObjTriMesh& mesh)
{
    int best = 0;
    for (int i = 1; i < mesh.GetNumPoints(); ++i)
        if (mesh.m_vPoints[static_cast<size_t>(i)].z > mesh.m_vPoints[static_cast<size_t>(best)].z)
            best = i;
    return best;
}

}   // namespace orvena::test
