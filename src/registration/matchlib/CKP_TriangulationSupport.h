#pragma once
// Field access of the records the triangulation and its hole checker work on
// (point tag and triangle list, triangle corners, state and index), in one
// place for both of their files.

#include <vector>

#include "objects/CKP_Point.h"
#include "objects/CKP_Triangle.h"

namespace orvena::matchlib::triangulation {

// Triangle states during the triangulation.
constexpr int kStateOrdinary = 0;
constexpr int kStateDeleted = 1;
constexpr int kStateBorderSide = 2;
constexpr int kStateMarked = 3;
constexpr int kStateFilled = 4;
constexpr int kStateCutEnd = 5;
constexpr int kStateWalked = 6;

inline std::vector<CKP_Triangle*>& TrianglesOf(CKP_Point* p) { return p->m_vTriangles; }
inline int& TagOf(CKP_Point* p) { return p->m_nTag; }
inline int& StateOf(CKP_Triangle* t) { return t->m_nState; }
inline int& IndexOf(CKP_Triangle* t) { return t->m_nIndex; }
inline CKP_Point* CornerOf(const CKP_Triangle* t, int k) { return t->m_pPoints[k]; }

inline bool Lists(CKP_Point* p, const CKP_Triangle* t)
{
    for (const CKP_Triangle* u : TrianglesOf(p))
        if (u == t)
            return true;
    return false;
}

// The first triangle of a's list, other than skip, that also stands in b's.
inline CKP_Triangle* SharedTriangle(CKP_Point* a, CKP_Point* b, const CKP_Triangle* skip)
{
    for (CKP_Triangle* t : TrianglesOf(a))
        if (t != skip && Lists(b, t))
            return t;
    return nullptr;
}

inline bool IsBorderSide(int state)
{
    return state == kStateBorderSide || state == kStateMarked || state == kStateCutEnd;
}

// The simple loops of a closed border polygon that passes some points more
// than once: each repeated passage cuts off the points since the first as a
// loop of its own; loops of fewer than three points are dropped. A polygon
// without repeats is its one loop.
std::vector<std::vector<CKP_Point*>> SimpleLoops(const std::vector<CKP_Point*>& polygon);

// Whether the closed 2-D polygon (u of every vertex, then v) is simple: no
// two edges meet but neighbours at their common corner, and no edge has
// length 0 or folds back onto its neighbour.
bool IsSimplePolygon(const std::vector<float>& uv);

// The area vector of a closed 3-D polygon (half the sum of its edges' cross
// products): its direction is the normal of the plane it lies flattest in.
void AreaVector(const std::vector<CKP_Point*>& polygon, float area[3]);

}   // namespace orvena::matchlib::triangulation
