#include "objects/CORVASTLStuff.h"

#include <cstring>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/grids/CSTLDuplexGrid.h"
#include "platform/Services.h"

int CORVASTLStuff::MergeCoincidentPoints(CObjTriangCloud& source, CObjTriangCloud& target)
{
    const float minSide = source.GetMinSideLength();
    if (!(minSide >= 0.0f)) {
        orvena::platform::Ui().Message("Invalid MinsideLen!", orvena::platform::MsgButtons::Ok);
        return -1;
    }
    target.Reserve(source.GetNumTriangles(), source.GetNumPoints());

    // Cells of five side lengths against a welding radius of a tenth: a query
    // box spans at most two cells per axis.
    CSTLDuplexGrid grid;
    grid.Build(source, 5.0f * minSide);
    const float radius = 0.1f * minSide;

    for (CSTLDuplexPoint* p : *source.m_pPoints) {
        if (p->state != 1)
            continue;
        const std::vector<CSTLDuplexPoint*>& found = grid.FindPointsNear(p->x, p->y, p->z, radius).points;
        if (found.empty()) {
            // Only a point the query cannot reach (a coordinate that is not a
            // number, or far outside a stale bounding box): it stays as it is.
            p->state = 3;
            target.AddPoint(p);
            continue;
        }
        size_t added = 0;
        for (const CSTLDuplexPoint* q : found)
            if (q != p)
                added += q->triangles.size();
        p->triangles.reserve(p->triangles.size() + added);

        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (CSTLDuplexPoint* q : found) {
            q->state = 2;
            if (q != p) {
                for (CSTLDuplexTriangle* t : q->triangles) {
                    if (t->pA->state == 2)
                        t->pA = p;
                    if (t->pB->state == 2)
                        t->pB = p;
                    if (t->pC->state == 2)
                        t->pC = p;
                    p->triangles.push_back(t);
                }
            }
            q->state = -1;
            sx += q->x;
            sy += q->y;
            sz += q->z;
        }
        // The mean uses the positions before the move.
        const double count = static_cast<double>(found.size());
        p->SetPosition(static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count));
        p->state = 3;
        target.AddPoint(p);
    }

    for (CSTLDuplexTriangle* t : *source.m_pTriangles)
        target.AddTriangle(t);
    target.SetMinSideLength(minSide);
    std::memcpy(target.m_fBBox, source.m_fBBox, sizeof target.m_fBBox);

    // The source keeps in its point list only the points merged away, which
    // it still owns: its destructor reads the states of its listed points,
    // and the representatives may already be gone with the target by then.
    std::erase_if(*source.m_pPoints, [](const CSTLDuplexPoint* p) { return p->state != -1; });
    source.m_bSoleOwner = 0;
    return 0;
}
