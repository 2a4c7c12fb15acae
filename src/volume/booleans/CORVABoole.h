#pragma once
// Union, intersection and difference of two triangle meshes (at least one
// closed) on their surfaces, with retries: when an attempt fails (the
// intersection, the split or the check of the assembled result near the
// curves), the next one runs on a copy of B moved by a small vector. The
// vector's direction comes from a generator seeded with B's vertex count, so
// it is the same in every try and for every B of that size; only its size
// grows with the amplitude table. Only B moves: a result holds A's pieces
// where they were and B's pieces where the successful try put them.
//
// The inputs are the caller's and stay as they were (the closedness test
// builds their adjacency tables); the result is the caller's empty mesh.
// After a failure the result holds whatever the last assembly left, except
// when it is one of the inputs: then it is written only on success.
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/CORVAIntersection.h"

class CORVAObject;

class CORVABoole : public CORVAIntersection {
public:
    // Length of the amplitude table, and so the most tries one operation runs.
    static constexpr int MaxTries = 10;
    // Amplitude of the shift of B per try (mm); try 0 is unshifted.
    static const float ShiftAmplitudes[MaxTries];
    // Number of tries of ComputeAllBooleans and its fixed shifts of B (mm),
    // one per try from try 1 on.
    static constexpr int AllBooleansTries = 7;
    static const float AllBooleansShifts[AllBooleansTries - 1][3];

    CORVABoole();
    ~CORVABoole() override;

    int Unite(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result);
    int Intersect(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result);
    // A - B.
    int Subtract(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result);

    // One operation of mode ModeUnion, ModeIntersection or ModeAMinusB with
    // up to m_nTries tries. 0: the result passed the check; 1: with the
    // drop-lowest-curve flag only the lowest curve exists and the result is a
    // copy of A; -1: both inputs open, no try, or every try failed.
    int Boole(CObjTriMesh& a, CObjTriMesh& b, int mode, CObjTriMesh& result);

    // One attempt up to the classified parts: 0, 1 (only the lowest curve)
    // or -1. Virtual so that tests can script the attempts of the try loop.
    virtual int IntersectAndSplit(CObjTriMesh& result, const CObjTriMesh& a, const CObjTriMesh& b);

    // Union, intersection, A - B and B - A of one intersection, and its
    // curves as closed polylines without the closing repeat; up to seven
    // tries with fixed shifts of B. 0 when all four results passed the check
    // in one try, else -1 (results copied before the failing check of the
    // last try stay).
    int ComputeAllBooleans(CObjTriMesh& a, CObjTriMesh& b, std::vector<CObjPtCloud>& curves, CObjTriMesh& unionResult,
                           CObjTriMesh& intersectionResult, CObjTriMesh& aMinusB, CObjTriMesh& bMinusA);

    // The shift of B for a try of the given amplitude: per axis a draw r in
    // [-0.01, 0.01] from the generator seeded with vertexCount, pushed away
    // from zero by the amplitude. Reseeds the calling thread's generator.
    static void ComputeRetryShift(int vertexCount, float amplitude, float shift[3]);
    // B moved by shift, with its box recomputed and its grid and centre
    // dropped.
    static void MakeShiftedCopy(const CObjTriMesh& b, const float shift[3], CObjTriMesh& out);

    // Tries of Boole; 10 after construction. Values above MaxTries run
    // MaxTries tries, values below 1 none.
    int32_t m_nTries = MaxTries;

    // ---- document commands (CORVABoole_Commands.cpp) ----------------------------
    //
    // Each works on the first object of each selection: A from the first, B
    // from the second. A Boolean result is added with A as its source (A's
    // name, A kept) and replaces A and B unless "Keep old data" is checked;
    // a failure shows its message and changes nothing. Selections whose first
    // objects are not two different meshes are passed over without a change.

    // 33339: A n B ("Intersection", undo step "Intersect meshes").
    void IntersectCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second);
    // 33436: A u B ("Union", undo step "Unite meshes").
    void UniteCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second);
    // 33437: A - B ("Difference", undo step "Subtracting meshes").
    void SubtractCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second);
    // 33438: one closed polyline "Curve %d" (from 1) per intersection curve
    // of A and B; asks nothing, keeps A and B.
    void IntersectionCurvesCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second);
    // 33345: the polygons "Polygon %d" (from 0) into which the polylines of
    // the second selection cut the first triangle of the mesh.
    void PolygonsOfTriangleCommand(const std::vector<CORVAObject*>& meshes, const std::vector<CORVAObject*>& polylines);

    // The polygons into which open polylines drawn across the mesh's first
    // triangle divide it, each a closed polygon without the closing repeat;
    // both ends of each polyline are snapped onto the nearest triangle edge
    // (the lower edge slot on ties). 0, or -1 (polygons empty) without a
    // triangle, without polylines, for a polyline of fewer than two points or
    // when the polygons cannot be traced.
    int GetPolygonsOfTriangle(const CObjTriMesh& mesh, const std::vector<const CObjPtCloud*>& polylines,
                              std::vector<std::unique_ptr<CObjPtCloud>>& polygons);

private:
    struct BooleanCommandTexts;
    void RunBooleanCommand(const BooleanCommandTexts& texts, const std::vector<CORVAObject*>& first,
                           const std::vector<CORVAObject*>& second);
};
