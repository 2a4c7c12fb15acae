#pragma once
// One of the main frame's three OpenGL views: a QOpenGLWidget that is also
// the Qt-free CORVAView, which holds the camera, draws the document and
// decides what mouse, wheel, keys and timers do. The widget gives it a GL
// context, translates Qt's events into the view's handlers (client pixels,
// mouse-key flags, Windows virtual-key codes), runs its two window timers,
// shows the step bar's hover text, and prints and snapshots the view.
//
// Forwarding to the current tool (the interaction element) happens in the
// view's handlers: every mouse, wheel and key event reaches the element
// before the view navigates, and every paint calls the element's Draw after
// the document (over the cached frame while the tool holds one).
//
// The widget renders into an FBO that keeps its content between paints
// (partial update): a paint that renders nothing (a long operation runs)
// leaves the last frame on screen, and reads of the frame go through the FBO.
// The GL context exists only once the widget has been shown; the camera lives
// on the CPU so that hidden views keep theirs. All views share one context
// group, so display lists (fonts, meshes) compiled in one view serve all.
//
// User-interface thread only.

#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <vector>

#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"
#include "platform_qt/DocumentView.h"

class CORVADoc;
class CORVAApp;
class CToolTip2;
class QPrinter;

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

    // ---- the window for the view ----
    bool MakeCurrent() override;
    bool HasValidContext() const;
    void Redraw() override;
    void RedrawNow() override;
    void StartTimer(int id, int milliseconds) override;
    void StopTimer(int id) override;
    void ShowHoverText(const std::string& text, int x, int y) override;
    void HideHoverText() override;
    void GetClientSize(int& width, int& height) const override;
    void GetBottomLeftPanelCover(int& width, int& height) const override;
    bool ReadFramePixels(int width, int height, std::vector<uint8_t>& bgr) override;
    void OnCursorModeChanged() override;
    // The pointer onto a client point (ignored where the platform cannot
    // move it, as under Wayland and offscreen).
    void MoveCursorTo(int clientX, int clientY) override;
    // The screen point of the last MoveCursorTo (the pointer is shared by
    // every program on the display, so it may have moved on since).
    QPoint LastCursorRequest() const { return m_LastCursorRequest; }
    // The keyboard focus, with the main window activated: a tool panel is a
    // window of its own and may hold the focus.
    void TakeFocus() override;
    bool IsTimerActive(int id) const;
    // Number of paints of the widget so far (full renders or cached frames).
    int GetPaintCount() const { return m_nPaints; }
    CToolTip2* ToolTip() const { return m_pToolTip; }

    // ---- camera shortcuts (the view's COpenGLFunc) ----
    // Centre and rotation centre to the centre of the visible objects' boxes,
    // scene radius to the box diagonal, zoom 1; in the tray wizard, in the
    // part of the view that the logo and the step bar leave free. The
    // orientation stays.
    void FitCameraToObjects();
    // Looks down the Z axis (right +X, up +Y, toward the eye +Z), then fits.
    void ResetView();
    void SetOrientation(const float right[3], const float up[3], const float towardEye[3]);
    void GetOrientation(float right[3], float up[3], float towardEye[3]) const;
    void GetViewCenter(float c[3]) const { m_OpenGL.GetViewCenter(c); }
    float GetSceneRadius() const { return m_OpenGL.GetSceneRadius(); }
    float GetZoom() const { return m_OpenGL.GetZoom(); }
    void GetRotationCenter(float c[3]) const { m_OpenGL.GetRotationCenter(c); }
    void RotateFree(int dx, int dy) { m_OpenGL.RotateFree(dx, dy); }
    void Pan(int dx, int dy) { m_OpenGL.Pan(dx, dy); }
    void Zoom(int dx, int dy) { m_OpenGL.Zoom(dx, dy); }

    // The camera as a viewpoint record (workspace files). Setting repairs a
    // degenerate camera and redraws; a record with a value that is not finite
    // is ignored, and a radius or zoom that is not positive keeps the view's own.
    void GetViewpoint(CStorableVP& viewpoint) override;
    void SetViewpoint(const CStorableVP& viewpoint) override;

    CORVADoc* GetViewDocument() const override { return m_pDocument; }

    // ---- pictures of the view ----
    // The view's current picture, rendered as on screen (the cached frame with
    // the tool's overlay while a tool holds one), without showing it.
    QImage RenderImage();
    // The logo anew: "logo.kxl" of the custom data folder (its name in any
    // case) when it reads as a bitmap, else the built-in bitmap 491; then a
    // redraw.
    void LoadLogoBitmap();
    // The picture with the "Inverse" display forced on (white background),
    // as printing uses it.
    QImage RenderPrintImage();
    // The image's place on a page of a x b pixels: scaled to fill the page's
    // height and centred across, or to fill its width and centred down.
    static QRect PrintPlacement(int pageWidth, int pageHeight, int imageWidth, int imageHeight);
    // Prints the view on one page of the printer; false when nothing could be painted.
    bool PrintView(QPrinter& printer);
    // Snap Screen: the view's picture on the clipboard.
    void OnSnapScreen();
    // The print commands of the File menu: with the printer dialog, directly,
    // or through the preview.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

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
    void leaveEvent(QEvent* event) override;

private:
    QPoint m_LastCursorRequest;
    bool m_bContextValid = false;
    int m_nPaints = 0;
    QTimer m_zoomAnimationTimer;
    QTimer m_wheelTimer;
    // Runs the meshes' work after their first frame (CORVAView::
    // DoPendingDrawWork) once no paint came for a moment, a short step at a
    // time so that input is handled between the steps.
    QTimer m_drawWorkTimer;
    void OnDrawWorkTimer();
    CToolTip2* m_pToolTip = nullptr;
};
