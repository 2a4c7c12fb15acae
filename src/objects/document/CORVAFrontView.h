#pragma once
// Two fixed side views of the document: the front view looks along +Y (screen
// right +X, up +Z), the top view along -X (right +Y, up +Z). They draw the
// document's objects, the tool's overlay, the selection and an axes triad of
// their own, and nothing else: no cached frame, temporary objects, markers,
// logo or step bar, and no mouse, keyboard or command handling (a window that
// shows one forwards only its paints, sizes and updates). Nothing in the
// program creates them yet.
//
// User-interface thread only.

#include "objects/document/CORVAView.h"

// What the two classes share; the side is set by the constructors below.
class CORVAFixedSideView : public CORVAView {
public:
    using CORVAView::CORVAView;

    // Nothing while the "Split" setting is 0 or the view is drawing.
    void OnDraw() override;
    // Hint 0 fits the camera to the document; always redraws.
    void OnUpdate(int hint) override;
    // As the view's fit, with the box -50 to 50 on every axis when nothing
    // contributes, and zoom 1; the orientation stays.
    void FitToDocument();
    // The object drawing of the paint without clear and present.
    void RenderObjects();
    // The triad near the upper left corner, arrows along the world axes.
    void DrawAxesTriad();
};

class CORVAFrontView : public CORVAFixedSideView {
public:
    CORVAFrontView(CORVADoc* doc, CORVAApp* app);
};

class CORVATopView : public CORVAFixedSideView {
public:
    CORVATopView(CORVADoc* doc, CORVAApp* app);
};
