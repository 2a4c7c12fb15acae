/*
 * Draws the document in two side views whose orientation is set once, at construction. An update
 * with hint 0 first refits the camera to the scene, while other hints only redraw. Each frame
 * clears the background, applies the camera, draws the objects in passes and then the axes triad,
 * and is presented at the end. All steps share the camera in m_OpenGL, which the triad turns for a
 * moment and must put back.
 */
#include "objects/document/CORVAFrontView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CORVAApp.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/COpenGLFunc.h"

CORVAFrontView::CORVAFrontView(CORVADoc* doc, CORVAApp* app) : CORVAFixedSideView(doc, app)
{
    m_OpenGL.SetOrientationXZ();
}

CORVATopView::CORVATopView(CORVADoc* doc, CORVAApp* app) : CORVAFixedSideView(doc, app) { m_OpenGL.SetOrientationYZ(); }

void CORVAFixedSideView::OnUpdate(int hint)
{
    if (hint == 0) {
        MakeCurrent();
        FitToDocument();
    }
    Redraw();
}

// Centres the camera on the scene box and passes the box diagonal as radius. An empty scene gets a
// cube from -50 to 50: centre 0, diagonal sqrt(3 × 100²), about 173.
void CORVAFixedSideView::FitToDocument()
{
    float box[6];
    if (!COpenGLFunc::GetSceneBox(m_pDocument, m_pElement, box))
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = -50.0f;
            box[2 * k + 1] = 50.0f;
        }
    float centre[3], d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        centre[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
        d2 += (box[2 * k + 1] - box[2 * k]) * (box[2 * k + 1] - box[2 * k]);
    }
    m_OpenGL.SetCentreAndRadius(centre, centre, std::sqrt(d2), 1.0f);
}

void CORVAFixedSideView::RenderObjects()
{
    const DrawSettings s = Settings();
    if (s.hiddenLine)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // The pass order follows the depth test. With it off, later drawing covers earlier, so the
    // unshaded pass comes last to stay on top of the shaded one.
    if (s.hiddenLine) {
        DrawUnshadedPass(1);
        DrawShadedPass(1);
    } else {
        DrawShadedPass(1);
        DrawUnshadedPass(1);
    }
    if (m_pElement) {
        // Set on every render, before either draw call, so that the element finds the view being
        // drawn.
        m_pElement->currentView = this;
        m_pElement->DrawSteady();
        m_pElement->Draw();
    }
    // Transparent objects follow the opaque ones and the tool's drawing, so that they blend over
    // what is already there.
    DrawTransparentPass();
    DrawLabelPass();
    DrawSelectionHighlight();
}

void CORVAFixedSideView::OnDraw()
{
    // With the split setting at 0 nothing is drawn; a view without an application draws
    // regardless, triad included.
    if (m_pApplication && m_pApplication->m_Settings.m_nSplit == 0)
        return;
    // Stops a nested call while a frame is in progress. Any exit added further down must reset the
    // flag, or the view stops drawing.
    if (m_bDrawing)
        return;
    m_bDrawing = 1;
    MakeCurrent();
    ++m_nRenderCount;
    const DrawSettings s = Settings();
    m_OpenGL.ClearBackground(s.inverse, s.modern);
    COpenGLFunc::ApplyReflection(s.reflection);
    m_OpenGL.ApplyCamera();
    RenderObjects();
    if (!m_pApplication || m_pApplication->m_bAxesTriad)
        DrawAxesTriad();
    m_OpenGL.Present();
    m_bDrawing = 0;
}

void CORVAFixedSideView::DrawAxesTriad()
{
    const float s = m_OpenGL.GetSceneRadius() * m_OpenGL.GetZoom();
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, zero);

    // Placement in the XY orientation, as the main views place theirs, with
    // the arrow lengths of these views.
    float R[3], U[3], E[3];
    // The axes are saved because the placement below is measured in the XY orientation; SetAxes
    // restores them.
    m_OpenGL.GetRightVector(R);
    m_OpenGL.GetUpVector(U);
    m_OpenGL.GetViewDirection(E);
    m_OpenGL.SetOrientationXY();
    float O[3] = {0, 0, 0};
    m_OpenGL.ClientToWorld(0.0, 0.0, 0.1, O);
    int x = 0, y = 0;
    m_OpenGL.WorldToClient(O[0] + s / 20.0f + s / 40.0f + s / 200.0f, O[1], O[2], x, y);
    x += 10;
    // One pixel distance serves for both window coordinates. Example: x 60, margin included, and y
    // 25 give 65.
    const int t = static_cast<int>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    m_OpenGL.SetAxes(R, U, E);
    float P[3] = {0, 0, 0};
    // Converted only after the axes are restored, so that the origin lies in this view's own
    // orientation.
    m_OpenGL.ClientToWorld(t, t, 0.1, P);

    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    static const float colours[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.25f, 0.25f, 1.0f}};
    static const char* const letters[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        auto along = [&](float d, float out[3]) {
            std::memcpy(out, P, sizeof P);
            out[axis] += d;
        };
        glColor3fv(colours[axis]);
        float end[3], label[3], base[3], tip[3];
        // With s = 200 the shaft ends at 14, the label stands at 15 and the arrow head runs from
        // 10 to 15.
        along(s / 20.0f + s / 50.0f, end);
        glBegin(GL_LINES);
        glVertex3fv(P);
        glVertex3fv(end);
        glEnd();
        along(s / 20.0f + s / 50.0f + s / 200.0f, label);
        // The raster position captures the current colour, so glColor3fv has to come before it for
        // the letter to match its axis.
        glRasterPos3fv(label);
        GetTextDraw()->DrawString(letters[axis], 0);
        along(s / 20.0f, base);
        along(s / 20.0f + s / 40.0f, tip);
        COpenGLFunc::DrawArrowHead(base, tip, s / 120.0f, axis);
    }
    const float reflection = Settings().reflection;
    const GLfloat specular[4] = {reflection, reflection, reflection, reflection};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    if (!depth)
        glDisable(GL_DEPTH_TEST);
    if (lighting)
        glEnable(GL_LIGHTING);
}
