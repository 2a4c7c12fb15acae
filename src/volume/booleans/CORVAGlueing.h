#pragma once
// Glueing of bridge elements along their intersection curves: crowns and
// copings as mesh A, a connector as mesh B. The operator runs the stages of
// the intersection one by one instead of through the Boolean driver:
//
// - MergeAlongIntersection: the union of A and B in one pass, without
//   retries and without the result check;
// - IntersectAndGetCurves, then GlueParts on the same operator: the traced
//   curves for the caller to choose one or two from, then the connector cut
//   at the chosen curves, its piece outside the crowns kept, joined with the
//   crown pieces it touches into the result and handed back alone.
//
// Work mesh A is mesh A, work mesh B mesh B (SetInputMeshes); the result
// mesh and the output mesh are the caller's. After a failure the pieces and
// the result stay as the failing step left them; a new call starts again
// from the input step. Operations return 0 or -1 and only log.
// User-interface thread only.

#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/CORVAIntersection.h"

class CORVAGlueing : public CORVAIntersection {
public:
    // The box of the crown pieces must reach every side of A's box to within
    // this distance (mm).
    static constexpr float BoxTolerance = 0.1f;

    CORVAGlueing();
    ~CORVAGlueing() override;

    // The union of A and B into result; on failure the result is left as
    // the failing step left it (no retry, no check).
    void MergeAlongIntersection(CObjTriMesh& result, const CObjTriMesh& a, const CObjTriMesh& b);

    // The intersection of A and B up to the traced curves; curves receives
    // one polyline per curve, every point once in curve order. 0, or -1 when
    // the intersection fails.
    int IntersectAndGetCurves(const CObjTriMesh& a, const CObjTriMesh& b, CObjTriMesh& result,
                              std::vector<CObjPtCloud>& curves);

    // After IntersectAndGetCurves: cuts at curve i and curve j (-1 for
    // none), joins the connector piece outside A with the crown pieces it
    // touches into the result and copies the connector piece into output.
    // 0 or -1 (also for curve indices that name no curve).
    int GlueParts(int i, int j, CObjTriMesh& output);

    // Forgets every curve but i and j: their points leave the point map and
    // the curves of A become curve i followed by curve j (only i for j = -1).
    int KeepCurves(int i, int j);

    // parts becomes the one piece of B with the most border triangles
    // outside A (the first on ties); empty when B has no piece. 0.
    int SelectConnectorPart(std::vector<CObjTriMesh*>& parts);

    // Appends the pieces of A that meet the connector (parts[0]) along one
    // of its first two curve borders; 0 for one or two such pieces, else -1.
    int FindCrownParts(std::vector<CObjTriMesh*>& parts);

    // Whether the triangles around every curve vertex of the result run one
    // way; 0, or -1 with "Triangle orientation test: failed!".
    int TriangleOrientationTest();
};
