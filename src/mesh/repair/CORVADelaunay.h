#pragma once
// Improves the triangle shapes of a mesh without moving a vertex: swaps the
// diagonal of neighbouring triangle pairs until no inner edge is illegal
// under the chosen criterion. Criterion 0 maximises the smallest angle (the
// result is Delaunay in the usual sense), 1 minimises the largest angle, 2
// minimises the area of the two triangles. The command "Delaunay" runs it on
// the selected meshes; point-cloud meshing, model construction and the mesh
// Booleans call FlipToDelaunay directly with criterion 0, in place.
//
// An inner edge is represented by its half-edge that starts at the lower
// vertex index. Vertex records of the half-edge structure are numbered in
// point order, so comparing record indices orders the mesh's point indices.
//
// One object per thread: the half-edge structure and the queue are members.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"

class CObjTriMesh;
class CObjPtCloud;
class CORVAObject;

class CORVADelaunay : public CORVABase {
public:
    static constexpr int CriterionMaxMinAngle = 0;
    static constexpr int CriterionMinMaxAngle = 1;
    static constexpr int CriterionMinArea = 2;
    // Half-edges taken from the queue in one call at most.
    static constexpr int MaxIterations = 100000;

    CORVADelaunay();
    ~CORVADelaunay() override;

    // Writes the flipped mesh into target (which may be source). Returns the
    // number of flips, 0 when none was needed (target then becomes an exact
    // copy of source), -1 for a criterion other than 0, 1 or 2, a mesh
    // without triangles or with a corner outside its points (nothing written,
    // nothing logged). After a flip, points that no triangle uses are left
    // out, the flipped triangles get their new normals and every point keeps
    // its normal, colour and tag; triangle tags become 0.
    int FlipToDelaunay(CObjTriMesh& source, int criterion, CObjTriMesh& target);

    // True when the diagonal A-B of the quad (A, B, C) + (B, A, D) is legal
    // under the current criterion. The evaluation always runs through the
    // diagonal that holds the quad's lowest-numbered vertex, so that exactly
    // one of A-B and C-D is legal and flipping cannot cycle.
    bool IsEdgeLegal(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B, const CHalfEdgeVertex* C,
                     const CHalfEdgeVertex* D) const;
    // Appends the inner edges of the quad around h (next(h), next(next(h)),
    // next(t), next(next(t)) with t = opposite(h)), each as its half-edge that
    // starts at the lower index; the number appended (0 without opposite).
    int CollectWingEdges(CHalfEdge* h, std::vector<CHalfEdge*>& list) const;
    // Command "Delaunay" on the selection.
    void OnDelaunay(const std::vector<CORVAObject*>& selection);

    // ---- the evaluation on four points ----------------------------------------------------
    // Whether the diagonal P-Q with the triangles (P, Q, R), (P, S, Q) is
    // better than R-S with (P, S, R), (R, S, Q) under the current criterion.
    bool IsDiagonalBetter(const float* P, const float* Q, const float* R, const float* S) const;
    // Criterion 2 alone: area(Q, P, S) + area(P, Q, R) strictly below
    // area(Q, R, S) + area(R, P, S).
    bool IsAreaBetter(const float* P, const float* Q, const float* R, const float* S) const;
    // The fold of both splits, from l = n(P, Q, R) . n(P, S, Q) and
    // u = n(P, S, R) . n(R, S, Q): 0 both positive (compare the angles), 1
    // only l positive, 2 l not positive and u positive or l negative and u
    // zero (R-S better), 3 l zero and u not positive or both negative (P-Q
    // better); 0 when either is not a number.
    int ClassifyQuadFold(const float* P, const float* Q, const float* R, const float* S) const;
    // Record indices of A, B, C and D of h; false (out unwritten) without
    // opposite or with a removed corner.
    bool GetQuadVertexIndices(const CHalfEdge* h, int out[4]) const;

    // ---- inspection ------------------------------------------------------------------------
    // Draws the current structure, the triangle (P, Q, R) with its
    // circumcircle and the four points in the document's active view and
    // asks "Continue?"; -1 for No, else 0. Does nothing under criterion 1.
    int ShowQuad(const float* P, const float* Q, const float* R, const float* S, int colourFlag);
    // Looks for a sphere through a, b and c, with centre on the normal line
    // through their circumcentre within radiusBound of it, that holds none of
    // the candidates. Refuses (false) triangles with an angle above 170 or
    // below 10 degrees. On success centre and radius describe the sphere; on
    // failure the circumcircle (when there is one).
    bool FindEmptySphere(const float* a, const float* b, const float* c, float radiusBound,
                         const std::vector<const float*>& candidates, float* centre, float* radius) const;
    bool FindEmptySphereDouble(const double* a, const double* b, const double* c, double radiusBound,
                               const std::vector<const double*>& candidates, double* centre, double* radius) const;
    // FindEmptySphereDouble with bound 10 for the triangle of the three
    // mesh vertices (ordered by index) against every mesh vertex within 5 of
    // their centroid.
    bool TestTriangleSphere(const CObjTriMesh& mesh, int v0, int v1, int v2) const;
    // For each consecutive pair of the cyclic index list, FindEmptySphere on
    // the triangle of the centre point and the pair (corners ordered by
    // index); marks each failing triangle with three lines in the active view.
    // Returns the number of failures.
    int ShowSphereFailures(const CObjPtCloud& cloud, int centreIndex, float radiusBound,
                           const std::vector<int>& indices, const std::vector<const float*>& candidates) const;

    int GetCriterion() const { return m_nCriterion; }
    void SetCriterion(int criterion) { m_nCriterion = criterion; }
    CORVAHalfEdgeStructure& GetHalfEdges() { return m_HalfEdges; }

private:
    // h's edge as its representative half-edge, or null when h is not an
    // inner edge (no opposite, opposite not running back along h or not
    // pointing back, a removed or repeated corner).
    CHalfEdge* InnerEdgeOf(CHalfEdge* h) const;
    bool IsHalfEdgeLegal(const CHalfEdge* h) const;
    void Push(CHalfEdge* h);
    // Takes h out of the queue in constant time when it is queued.
    void Unqueue(CHalfEdge* h);

    int32_t m_nCriterion = CriterionMaxMinAngle;
    CORVAHalfEdgeStructure m_HalfEdges;
    std::vector<CHalfEdge*> m_Queue;
    std::vector<CHalfEdge*> m_vWings;
    std::vector<bool> m_vWasQueued;
};
