#pragma once
// One of the main frame's three OpenGL views: a QOpenGLWidget that is also the
// Qt-free CORVAView the scene objects and tools talk to. It draws the
// document's visible objects under an orthographic camera (right, up and
// toward-eye vectors, view centre, rotation centre, scene radius, zoom)
// fitted to the objects' bounding boxes; a left drag turns the scene about
// the rotation centre, a right drag pans, the wheel zooms.
//
// The widget renders into an FBO: nothing is presented by the view itself,
// and reads of the picture go through grabFramebuffer(). The GL context
// exists only once the widget has been shown; the camera lives on the CPU so
// that hidden views keep theirs. All views share one context group, so
// display lists compiled in one view are valid in the others.
//
// User-interface thread only.

#include <QOpenGLWidget>

#include <cstdint>
#include <vector>

#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"
#include "platform_qt/DocumentView.h"

class CORVADoc;
class CORVAApp;

class CORVAViewWidget : public QOpenGLWidget,
                        public CORVAView,
                        public CViewpointAccess,
                        public orvena::ui::DocumentView {
    Q_OBJECT
public:
    // View roles: the main view and the upper and lower side views.
    enum Role { MainView = 0, UpperSideView = 1, LowerSideView = 2 };

    CORVAViewWidget(CORVADoc* doc, CORVAApp* app, QWidget* parent = nullptr);
    ~CORVAViewWidget() override;

    // Makes this view's context current; false while the view has none
    // (never shown, or no GL available).
    bool MakeCurrent() override;
    bool HasValidContext() const;

    // Framework update: hint 0 fits the camera to the document; any hint
    // redraws.
    void OnUpdate(int hint);
    // Centre and rotation centre to the centre of the visible objects' boxes,
    // scene radius to the box diagonal, zoom 1; the orientation stays.
    void FitCameraToObjects();
    // Looks down the Z axis (right +X, up +Y, toward the eye +Z), then fits.
    void ResetView();
    void SetOrientation(const float right[3], const float up[3], const float towardEye[3]);

    // Sets the front material's specular colour to the "Reflection" value in
    // all four components, and light 0's diffuse strength to what the
    // highlight and the ambient light leave. On the current context.
    static void ApplyReflection(float reflection);

    void SetViewRole(int role) { m_nViewRole = role; }
    int GetViewRole() const { return m_nViewRole; }
    void SetLabelMode(bool on);
    bool GetLabelMode() const { return m_bLabels; }
    void SetLogo(bool on) { m_bLogo = on; }
    bool GetLogo() const { return m_bLogo; }
    void SetStepBar(bool on) { m_bStepBar = on; }
    bool GetStepBar() const { return m_bStepBar; }
    // The one document object this view leaves undrawn (-1: none).
    void SetHiddenObject(int id);
    int GetHiddenObject() const { return m_nHiddenObject; }
    void SetSelectedObjectIds(const std::vector<uint32_t>& ids);
    const std::vector<uint32_t>& GetSelectedObjectIds() const { return m_SelectedIds; }
    void SetNavigationMode(int mode) { m_nNavigationMode = mode; }
    int GetNavigationMode() const { return m_nNavigationMode; }
    // 0 the default arrow, 1 the pick cursor, 2 the wait cursor.
    void SetCursorMode(int mode) override;
    int GetCursorMode() const { return m_nCursorMode; }

    // Camera values (world units).
    void GetViewCenter(float c[3]) const;
    float GetSceneRadius() const { return m_fRadius; }
    float GetZoom() const { return m_fZoom; }
    void GetOrientation(float right[3], float up[3], float towardEye[3]) const;

    // The point the free rotation turns about; setting it redraws nothing.
    void GetRotationCenter(float c[3]) const;
    void SetRotationCenter(const float c[3]) override;

    // What tools ask of the view (CORVAView): repaint now, zoom onto a
    // region, the scene radius and zoom.
    void Redraw() override;
    void ZoomToRegion(const float centre[3], const float rotationCentre[3], float size) override;
    void GetViewParameters(float& sceneRadius, float& zoom) const override;

    // The camera as a viewpoint record (workspace files, Store Viewport).
    // Setting repairs a degenerate camera and redraws; a record with a value
    // that is not finite is ignored, and a radius or zoom that is not
    // positive keeps the view's own.
    void GetViewpoint(CStorableVP& viewpoint) override;
    void SetViewpoint(const CStorableVP& viewpoint) override;

    CORVADoc* GetViewDocument() const override { return m_pDocument; }

    // Navigation steps, in pixels.
    void RotateFree(int dx, int dy);
    void Pan(int dx, int dy);
    void Zoom(int dx, int dy);

signals:
    // The user clicked into the view: it becomes the frame's active view.
    void activated(CORVAViewWidget* view);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Ambient light of the light model and the front material's ambient
    // reflectance: together the share of ambient light on a front face.
    static constexpr float ModelAmbient = 0.3f;
    static constexpr float FrontAmbient = 0.1f;

    // The camera as model-view and projection matrices (column-major), handed
    // to the CORVAView base for the CPU conversions.
    void UpdateCameraMatrices();
    void ApplyCamera();
    void SetupContextState();
    void DrawBackground();
    void DrawObjectPass(bool shaded, int pass);
    void DrawTransparentPass();
    void DrawLabelPass();
    void DrawSelection();
    bool IsDrawable(const class CORVAObject& object) const;
    // The current tool's drawing passes, with this view as the painting one.
    void DrawElement(bool late);
    // Whether the current tool keeps the mouse from navigating (modes 1, 3).
    bool ToolOwnsMouse() const { return GetInteractionMode() == 1 || GetInteractionMode() == 3; }

    CORVADoc* m_pDocument;
    CORVAApp* m_pApplication;
    int m_nViewRole = MainView;
    bool m_bLabels = false;
    bool m_bLogo = true;
    bool m_bStepBar = true;
    int m_nHiddenObject = -1;
    std::vector<uint32_t> m_SelectedIds;
    int m_nNavigationMode = 2;
    int m_nCursorMode = 0;
    bool m_bDrawing = false;
    bool m_bContextValid = false;
    bool m_bDrag = false;

    // Camera.
    float m_Right[3] = {1.0f, 0.0f, 0.0f};
    float m_Up[3] = {0.0f, 1.0f, 0.0f};
    float m_Eye[3] = {0.0f, 0.0f, 1.0f};
    float m_Center[3] = {0.0f, 0.0f, 0.0f};
    float m_RotationCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fRadius = 34.641016f;   // diagonal of the box from -10 to 10
    float m_fZoom = 1.0f;
    int m_nWidth = 100;
    int m_nHeight = 100;

    QPoint m_LastPoint;
    Qt::MouseButton m_DragButton = Qt::NoButton;
};
