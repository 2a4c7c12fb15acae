#pragma once
// OpenMesh as a peer of the smoothing benchmarks: our mesh copied into an
// OpenMesh triangle mesh with vertex and face normals and the status flags
// its tools ask for. Only with ORVENA_HAVE_OPENMESH (orvena_bench_use_openmesh).

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::bench {

using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

inline OMesh ToOpenMesh(const CObjTriMesh& mesh)
{
    OMesh om;
    om.request_vertex_normals();
    om.request_face_normals();
    om.request_vertex_status();
    om.request_edge_status();
    om.request_face_status();
    std::vector<OMesh::VertexHandle> handles;
    handles.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        handles.push_back(om.add_vertex(OMesh::Point(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        om.add_face(handles[t.i0], handles[t.i1], handles[t.i2]);
    om.update_normals();
    return om;
}

}   // namespace orvena::bench
#endif
