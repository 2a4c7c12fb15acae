/*
 * Finds a point's neighbours by using the corners' state fields as visit marks. The triangles are
 * walked four times in the same order, and a corner's place in that walk is all that ties it to
 * its saved state.
 */
#include "objects/CSTLDuplexPoint.h"

#include <cstddef>

#include "objects/CSTLDuplexTriangle.h"

CSTLDuplexPoint::~CSTLDuplexPoint() {}

void CSTLDuplexPoint::GetNeighbourPoints(std::vector<CSTLDuplexPoint*>& neighbours)
{
    neighbours.clear();
    const int32_t ownState = state;

    // Every state is saved before any is changed, so a corner met twice is
    // restored to its original value.
    std::vector<int32_t> saved;
    saved.reserve(triangles.size() * 3);
    for (const CSTLDuplexTriangle* t : triangles)
        for (const CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            saved.push_back(p->state);

    for (const CSTLDuplexTriangle* t : triangles)
        for (CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            p->state = 1;
    // The point is a corner of its own triangles, so it is marked as visited too.
    state = 3;

    for (const CSTLDuplexTriangle* t : triangles)
        for (CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            if (p->state == 1) {
                p->state = 3;
                neighbours.push_back(p);
            }

    size_t k = 0;
    for (const CSTLDuplexTriangle* t : triangles)
        for (CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            p->state = saved[k++];
    // With an empty triangle list the loops restore nothing, and the 3 would stay.
    state = ownState;
}
