// The copy of the matching library's triangle cloud into the program's
// triangle cloud (declared in objects/CObjTriangCloud.h, defined here because
// the library lives above the scene objects).

#include <algorithm>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "registration/matchlib/CKP_TriangCloud.h"

// Appends a copy of the source in two passes. Triangles come first, because the point pass needs
// their copies to fill in corners and neighbour lists. Corners are matched by pointer identity,
// not by coordinates, so points that coincide but are separate objects stay separate.
void CObjTriangCloud::BuildFromKPTriangCloud(CKP_TriangCloud& source)
{
    m_fMinSideLength = source.GetMinSideLength();
    const int numTriangles = std::max(source.GetNumTriangles(), 0);
    const int numPoints = std::max(source.GetNumPoints(), 0);
    // The current size is added because entries already in this cloud are kept.
    m_pTriangles->reserve(m_pTriangles->size() + static_cast<size_t>(numTriangles));
    m_pPoints->reserve(m_pPoints->size() + static_cast<size_t>(numPoints));

    std::vector<CSTLDuplexTriangle*> copies(static_cast<size_t>(numTriangles));
    for (int k = 0; k < numTriangles; ++k) {
        CKP_Triangle* t = source.GetTriangle(k);
        // The position is written into the source triangle, so the point pass can get from a
        // triangle to its copy without a search.
        t->m_nIndex = k;
        float nx, ny, nz;
        t->GetNormal(nx, ny, nz);
        CSTLDuplexTriangle* copy = new CSTLDuplexTriangle();
        copy->SetNormal(nx, ny, nz);
        copies[static_cast<size_t>(k)] = copy;
        AddTriangle(copy);
    }
    for (int i = 0; i < numPoints; ++i) {
        const CKP_Point* p = source.GetPoint(i);
        CSTLDuplexPoint* copy = new CSTLDuplexPoint(p->x, p->y, p->z);
        // An unwelded soup point has no list but its creating triangle.
        std::vector<CKP_Triangle*> creator;
        const std::vector<CKP_Triangle*>* list = p->GetTriangleList();
        if (!list) {
            if (p->m_pCreator)
                creator.push_back(p->m_pCreator);
            list = &creator;
        }
        copy->triangles.reserve(list->size());
        for (const CKP_Triangle* t : *list) {
            const int32_t k = t->m_nIndex;
            // The range test must come first, since it guards the lookup by k. The pointer
            // comparison then drops a triangle whose index belongs to a different one in the
            // source.
            if (k < 0 || k >= numTriangles || source.GetTriangle(k) != t)
                continue;
            CSTLDuplexTriangle* c = copies[static_cast<size_t>(k)];
            copy->triangles.push_back(c);
            CKP_Point *a, *b, *cc;
            t->GetPoints(a, b, cc);
            // Three separate tests rather than an else chain, so a triangle that uses the same
            // point for two corners gets both pointers set.
            if (a == p)
                c->pA = copy;
            if (b == p)
                c->pB = copy;
            if (cc == p)
                c->pC = copy;
        }
        AddPoint(copy);
    }
}
