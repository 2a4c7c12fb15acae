// Drawing and picking of the triangle cloud.

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAApp.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

inline void Vertex(const CSTLDuplexPoint* p) { glVertex3f(p->x, p->y, p->z); }

// Without an application object the base size is 0, leaving DrawPoints with the cloud's own point
// size.
float DefaultPointSize(const CORVAApp* app) { return app ? app->m_fDefaultPtSize : 0.0f; }

}   // namespace

float CObjTriangCloud::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    // Numbering the points first is what lets GetNearestCornerState deliver a list position for
    // the winning triangle further down.
    const std::vector<CSTLDuplexPoint*>& points = *m_pPoints;
    for (size_t i = 0; i < points.size(); ++i)
        points[i]->state = static_cast<int32_t>(i);

    const std::vector<CSTLDuplexTriangle*>& triangles = *m_pTriangles;
    // best doubles as the "no hit yet" flag; bestDist2 means nothing until it is 0 or more.
    long best = -1;
    float bestDist2 = 0.0f;
    float bestHit[3] = {0.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < triangles.size(); ++k) {
        const CSTLDuplexTriangle* t = triangles[k];
        const float A[3] = {t->pA->x, t->pA->y, t->pA->z};
        const float B[3] = {t->pB->x, t->pB->y, t->pB->z};
        const float C[3] = {t->pC->x, t->pC->y, t->pC->z};
        const float N[3] = {t->nx, t->ny, t->nz};
        float hit[3];
        if (!m_pMathCore->IntersectLineTriangleByPlane(S, D, A, B, C, N, hit))
            continue;
        // The distance runs from S to the hit, whatever the length of D. With S at the origin,
        // hits at (0,0,-2) and (0,0,5) give 4 and 25, so the one behind S wins and 2 is returned.
        const float dx = hit[0] - S[0], dy = hit[1] - S[1], dz = hit[2] - S[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Strictly nearer only: at equal distances the first triangle stays.
        if (best < 0 || d2 < bestDist2) {
            best = static_cast<long>(k);
            bestDist2 = d2;
            bestHit[0] = hit[0];
            bestHit[1] = hit[1];
            bestHit[2] = hit[2];
        }
    }
    if (best < 0)
        return -1.0f;

    // Each output pointer may be null and is then skipped.
    if (pnIndex)
        *pnIndex = GetNearestCornerState(triangles[static_cast<size_t>(best)], bestHit);
    if (pnElement)
        *pnElement = static_cast<int>(best);
    if (pHitPoint) {
        pHitPoint[0] = bestHit[0];
        pHitPoint[1] = bestHit[1];
        pHitPoint[2] = bestHit[2];
    }
    return std::sqrt(bestDist2);
}

void CObjTriangCloud::DrawPoints(size_t stride)
{
    const float base = DefaultPointSize(m_pApp ? m_pApp : CORVAApp::GetCurrent());
    glPointSize(m_fPointSize + base);
    glBegin(GL_POINTS);
    const std::vector<CSTLDuplexPoint*>& points = *m_pPoints;
    // With 25 points and a stride of 10, points 0, 10 and 20 are drawn. The stride must be at
    // least 1, or the loop would not advance.
    for (size_t i = 0; i < points.size(); i += stride)
        Vertex(points[i]);
    glEnd();
    // The size is left at the default plus 1, not at the value found on entry.
    glPointSize(base + 1.0f);
}

void CObjTriangCloud::DrawWire()
{
    // OpenGL accepts a width change only outside glBegin/glEnd. Each triangle needs its own pair,
    // because a line loop closes just one outline.
    glLineWidth(m_fPointSize);
    for (const CSTLDuplexTriangle* t : *m_pTriangles) {
        glBegin(GL_LINE_LOOP);
        Vertex(t->pA);
        Vertex(t->pB);
        Vertex(t->pC);
        glEnd();
    }
    glLineWidth(1.0f);
}

void CObjTriangCloud::DrawShaded()
{
    // Only the depth test is put back as it was found; lighting and light 0 are off afterwards
    // even if they were on before.
    const GLboolean depthWasOn = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_TRIANGLES);
    for (const CSTLDuplexTriangle* t : *m_pTriangles) {
        // One normal is current for all three corners, so each triangle is lit as a flat facet.
        glNormal3f(t->nx, t->ny, t->nz);
        Vertex(t->pA);
        Vertex(t->pB);
        Vertex(t->pC);
    }
    glEnd();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    if (!depthWasOn)
        glDisable(GL_DEPTH_TEST);
}

void CObjTriangCloud::Draw(int pass, int)
{
    switch (pass) {
    case 1:
        switch (m_nDisplayMode) {
        case dispPoints:
            DrawPoints(1);
            break;
        case dispWireframe:
            DrawWire();
            break;
        case dispShaded:
        case dispTransparent:
        case dispMeshDefault:
        case dispShadedExtras:
            DrawShaded();
            break;
        // A display mode not listed above draws nothing in pass 1.
        default:
            break;
        }
        break;
    case 2:
        DrawBoundingBox();
        // No triangles are sent in this pass: a cloud of 100,000 points costs 10,000 vertices plus
        // the box.
        DrawPoints(10);
        break;
    case 7:
        DrawBoundingBox();
        break;
    default:
        break;
    }
}
