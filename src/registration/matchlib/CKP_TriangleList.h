#pragma once
// The marching-cubes configuration table of the polygoniser: for each of the
// 256 sign patterns of a cube's corners, the template triangles (corners at
// edge midpoints of the unit cube) that separate negative from non-negative
// corners. The table is not stored but built from 15 base configurations by
// quarter turns about x, y and z, found by a breadth-first search that tries
// X before Y before Z; the turn found decides how quadrilaterals split.
//
// Corner k of the unit cube: c0 (0,0,0), c1 (1,0,0), c2 (1,1,0), c3 (0,1,0),
// c4 (0,0,1), c5 (1,0,1), c6 (1,1,1), c7 (0,1,1); bit k of a configuration
// index is set when the value at corner k is negative.

#include <vector>

#include "registration/matchlib/CKP_BaseTriangle.h"

class CKP_TriangleList {
public:
    // Turn codes of a turn sequence.
    static constexpr int kTurnX = 0;
    static constexpr int kTurnY = 1;
    static constexpr int kTurnZ = 2;
    static constexpr int kNumBaseCases = 15;
    static constexpr int kMaxTurns = 4;
    // Rows of each working buffer: enough for the nodes of one search length.
    static constexpr int kSearchRows = 243;

    CKP_TriangleList();
    virtual ~CKP_TriangleList();
    CKP_TriangleList(const CKP_TriangleList&) = delete;
    CKP_TriangleList& operator=(const CKP_TriangleList&) = delete;

    // Allocates the working storage and fills the 256 lists.
    void Build();
    // Deletes every template triangle, empties the lists and frees the working storage.
    void Release();

    // Writes the templates of base case `baseCase` (vertices and the unit
    // normal of their winding) into as many of the four triangles as it has,
    // in the case's order; 0, or -1 for a case outside 0 to 14 (nothing is
    // written). The number of templates of a case is NumBaseTriangles.
    int MakeBaseCase(int baseCase, CKP_BaseTriangle* t0, CKP_BaseTriangle* t1, CKP_BaseTriangle* t2,
                     CKP_BaseTriangle* t3);
    // The row of the working sequence buffer holding the first turn sequence
    // (breadth-first, X before Y before Z) that carries `baseMask` onto
    // `targetMask`, with its length in `length`; 0 with length 0 when the masks
    // are equal; -1 when no sequence of at most four turns exists. Build's
    // working storage must be allocated.
    int FindRotation(int& length, int targetMask, int baseMask);
    // The turn sequence of `row` of the last FindRotation (codes kTurnX…kTurnZ).
    const int* GetSequence(int row) const;

    // Corner-bit maps of the quarter turns (the same turns as
    // CKP_BaseTriangle::RotateX/Y/Z on positions).
    int RotateMaskX(int mask) const;
    int RotateMaskY(int mask) const;
    int RotateMaskZ(int mask) const;
    // Number of set bits among bits 0 to 7.
    int CountBits(int mask) const;

    // Number of templates of configuration (index AND 255).
    int GetNumTriangles(int index) const;
    // Copies normal and corners of template k of configuration (index AND 255).
    void GetTriangle(CKP_BaseTriangle& out, int index, int k) const;

    // The corner mask and the template count of each base case (0 to 14).
    static int BaseMask(int baseCase);
    static int NumBaseTriangles(int baseCase);

private:
    void FreeWorkingStorage();

    std::vector<std::vector<CKP_BaseTriangle*>> m_vLists;
    // Two sequence buffers (kSearchRows rows of kMaxTurns turns) and two mask
    // buffers: the nodes of the previous and of the current search length.
    int* m_pSequences[2] = {nullptr, nullptr};
    int* m_pMasks[2] = {nullptr, nullptr};
    int m_nLastBuffer = 0;
};
