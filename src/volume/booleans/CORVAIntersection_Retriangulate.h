#pragma once
// Per-thread scratch of the re-triangulation of cut triangles: shared by the
// loop (CORVAIntersection_Cut.cpp) that makes one per thread and the loop body
// (CORVAIntersection_Retriangulate.cpp) that fills it for every triangle.

#include <vector>

#include "mesh/meshing/CORVAMWTriangulation.h"
#include "volume/booleans/CORVAIntersection.h"

struct CORVAIntersection::RetriangulationScratch {
    std::vector<CutSegment> segments;
    std::vector<PolygonChain> chains;
    std::vector<CORVAPt> points;
    std::vector<CObjPtCloud> polygons;
    CObjTriMesh mesh;
    CORVAMWTriangulation triangulator;
};
