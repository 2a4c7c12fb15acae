#include "app/CORVAViewWidget.h"

#include <GL/gl.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QWheelEvent>

#ifdef ORVENA_HAVE_PRINTSUPPORT
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/CToolTip2.h"
#include "app/FirstFrame.h"
#include "app/GLFontTextDraw.h"
#include "app/PrintSetup.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/EscapePump.h"
#include "platform_qt/KeyState.h"
#include "resources/Strings.h"
#include "resources/ViewPictures.h"
#include "tray/wizard/CKerbixCustomizingDlg.h"

namespace {

// Pixels between a panel docked at the view's bottom left and the step bar.
constexpr int kStepBarPanelClearance = 10;

// The mouse-key flags of the view's handlers.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= CORVAView::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= CORVAView::MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= CORVAView::MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= CORVAView::MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= CORVAView::MK_CONTROL;
    return flags;
}

// Resources as the Qt-free view wants them: BGRA bytes, rows bottom-up.
// The user's logo, imported by the customizing dialog; null when there is none.
QImage CustomLogo()
{
    CKerbixCustomizingDlg customizing;
    const std::filesystem::path file = customizing.FindFileNoCase(CKerbixCustomizingDlg::LogoFileName);
    return file.empty() ? QImage() : QImage(QString::fromStdString(file.string()), "BMP");
}

bool ImageForView(int resourceId, COpenGLImage& out)
{
    QImage source = resourceId == 491 ? CustomLogo() : QImage();
    if (source.isNull())
        source = orvena::resources::ViewBitmap(resourceId);
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    out.width = image.width();
    out.height = image.height();
    out.bgra.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    // ARGB32 lies in memory as blue, green, red, alpha on little-endian machines.
    for (int y = 0; y < out.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(out.height - 1 - y));
        uint8_t* row = out.bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4;
        for (int x = 0; x < out.width; ++x) {
            row[4 * x + 0] = static_cast<uint8_t>(qBlue(line[x]));
            row[4 * x + 1] = static_cast<uint8_t>(qGreen(line[x]));
            row[4 * x + 2] = static_cast<uint8_t>(qRed(line[x]));
            row[4 * x + 3] = static_cast<uint8_t>(qAlpha(line[x]));
        }
    }
    return true;
}

void InstallViewProviders()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    CORVAView::SetImageProvider(ImageForView);
    CORVAView::SetStringProvider([](int id) { return orvena::resources::LoadStdString(id); });
}

// The meshes' work after their first frame starts once no paint came for
// this long, and runs in steps of about this length.
constexpr int kDrawWorkDelayMs = 100;
constexpr double kDrawWorkStepSeconds = 0.04;

}   // namespace

CORVAViewWidget::CORVAViewWidget(CORVADoc* doc, CORVAApp* app, QWidget* parent)
    : QOpenGLWidget(parent), CORVAView(doc, app)
{
    InstallViewProviders();
    SetTextDraw(std::make_unique<GLFontTextDraw>());
    // The FBO keeps its content between paints: a paint that renders nothing
    // leaves the last frame, and the cached frame reads what was drawn last.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    SetKeepSceneFrame(true);
    setMinimumSize(1, 1);
    resize(100, 100);
    setFocusPolicy(Qt::ClickFocus);
    // Hover texts and the tools' mouse moves need moves without a button.
    setMouseTracking(true);
    // A click made while an operation runs (a hole being cut) is handled
    // once it has ended, not lost.
    orvena::platform::HoldClicksWhileBusy(this);
    m_OpenGL.Resize(100, 100);
    m_pToolTip = new CToolTip2(this);
    m_zoomAnimationTimer.setInterval(30);
    connect(&m_zoomAnimationTimer, &QTimer::timeout, this, [this] { OnTimer(ZoomAnimationTimer); });
    m_wheelTimer.setInterval(500);
    connect(&m_wheelTimer, &QTimer::timeout, this, [this] { OnTimer(WheelTimer); });
    m_drawWorkTimer.setSingleShot(true);
    connect(&m_drawWorkTimer, &QTimer::timeout, this, [this] { OnDrawWorkTimer(); });
}

CORVAViewWidget::~CORVAViewWidget()
{
    m_zoomAnimationTimer.stop();
    m_wheelTimer.stop();
    m_drawWorkTimer.stop();
    // Temporary objects, textures and display lists belong to this view's context.
    if (HasValidContext()) {
        makeCurrent();
        if (m_nPictureTexture) {
            const GLuint name = m_nPictureTexture;
            glDeleteTextures(1, &name);
            m_nPictureTexture = 0;
        }
        ClearTemporaryObjects();
        DeleteKeptFrameBuffers();
        doneCurrent();
    }
    FreeCachedFrame();
}

bool CORVAViewWidget::HasValidContext() const { return m_bContextValid && context() && context()->isValid(); }

// ---- the window for the view -------------------------------------------------------------------

bool CORVAViewWidget::MakeCurrent()
{
    if (!HasValidContext())
        return false;
    makeCurrent();
    return true;
}

// While a long operation runs the view keeps its last frame, and a paint
// would only cost the window a compose on the processor: the request waits
// for the operation's end, which asks every view to paint.
void CORVAViewWidget::Redraw()
{
    MarkSceneChanged();
    if (!IsLongOperationRunning())
        update();
}

void CORVAViewWidget::RedrawNow()
{
    MarkSceneChanged();
    if (!IsLongOperationRunning())
        repaint();
}

void CORVAViewWidget::StartTimer(int id, int milliseconds)
{
    QTimer& timer = id == WheelTimer ? m_wheelTimer : m_zoomAnimationTimer;
    timer.start(milliseconds);
}

void CORVAViewWidget::StopTimer(int id)
{
    QTimer& timer = id == WheelTimer ? m_wheelTimer : m_zoomAnimationTimer;
    timer.stop();
}

bool CORVAViewWidget::IsTimerActive(int id) const
{
    return (id == WheelTimer ? m_wheelTimer : m_zoomAnimationTimer).isActive();
}

void CORVAViewWidget::ShowHoverText(const std::string& text, int x, int y)
{
    m_pToolTip->Show(QString::fromStdString(text), QPoint(x, y));
}

void CORVAViewWidget::HideHoverText() { m_pToolTip->Hide(); }

void CORVAViewWidget::GetClientSize(int& width, int& height) const
{
    width = this->width();
    height = this->height();
}

bool CORVAViewWidget::ReadFramePixels(int width, int height, std::vector<uint8_t>& bgr)
{
    // makeCurrent() has bound the widget's FBO, which holds the last frame.
    return CORVAView::ReadFramePixels(width, height, bgr);
}

void CORVAViewWidget::OnCursorModeChanged()
{
    switch (m_nCursorMode) {
    case 1:
        setCursor(orvena::resources::PickCursor());
        break;
    case 2:
        setCursor(Qt::WaitCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void CORVAViewWidget::MoveCursorTo(int clientX, int clientY)
{
    m_LastCursorRequest = mapToGlobal(QPoint(clientX, clientY));
    QCursor::setPos(m_LastCursorRequest);
}

void CORVAViewWidget::TakeFocus()
{
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

// ---- camera shortcuts ------------------------------------------------------------------------------

void CORVAViewWidget::GetBottomLeftPanelCover(int& width, int& height) const
{
    const QRect panels = orvena::ui::DialogBase::BottomLeftPanels(this);
    const bool covers = !panels.isEmpty() && panels.left() < this->width() && panels.bottom() >= 0;
    width = covers ? std::clamp(panels.right() + 1, 0, this->width()) : 0;
    height = covers ? std::clamp(this->height() - panels.top(), 0, this->height()) : 0;
}

void CORVAViewWidget::FitCameraToObjects() { FitCamera(); }

void CORVAViewWidget::ResetView()
{
    const PixelRect area = FreeArea();
    m_OpenGL.ResetView(m_pDocument, m_pElement, &area);
    update();
}

void CORVAViewWidget::SetOrientation(const float right[3], const float up[3], const float towardEye[3])
{
    m_OpenGL.SetAxes(right, up, towardEye);
}

void CORVAViewWidget::GetOrientation(float right[3], float up[3], float towardEye[3]) const
{
    m_OpenGL.GetRightVector(right);
    m_OpenGL.GetUpVector(up);
    m_OpenGL.GetViewDirection(towardEye);
}

void CORVAViewWidget::GetViewpoint(CStorableVP& viewpoint) { m_OpenGL.GetViewpoint(viewpoint); }

void CORVAViewWidget::SetViewpoint(const CStorableVP& viewpoint)
{
    if (m_OpenGL.SetViewpoint(viewpoint))
        update();
}

// ---- GL -----------------------------------------------------------------------------------------------

void CORVAViewWidget::initializeGL()
{
    // A context made anew (the widget moved to another window) holds none of
    // the kept frame's buffers, and its names may be another's.
    ForgetKeptFrameBuffers();
    m_bContextValid = context() && context()->isValid();
    if (!m_bContextValid) {
        // The view stays, empty.
        if (CORVAMonitor* monitor = GetMonitor())
            monitor->Log("ChoosePixelFormat failed\n");
        return;
    }
    if (CORVAMonitor* monitor = GetMonitor()) {
        if (const GLubyte* s = glGetString(GL_VENDOR))
            monitor->LogFormat("Vendor: %s\n", reinterpret_cast<const char*>(s));
        if (const GLubyte* s = glGetString(GL_RENDERER))
            monitor->LogFormat("Renderer: %s\n", reinterpret_cast<const char*>(s));
        if (const GLubyte* s = glGetString(GL_VERSION))
            monitor->LogFormat("Version: %s\n", reinterpret_cast<const char*>(s));
    }
    m_OpenGL.SetupContext(m_pApplication ? m_pApplication->m_Settings.m_fReflection : 0.3f);
    LoadImages();
}

void CORVAViewWidget::LoadLogoBitmap()
{
    if (!HasValidContext())
        return;
    makeCurrent();
    LoadImages();
    doneCurrent();
    update();
}

void CORVAViewWidget::resizeGL(int width, int height) { OnSize(width, height); }

void CORVAViewWidget::paintGL()
{
    if (!m_bContextValid)
        return;
    ++m_nPaints;
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width() * devicePixelRatioF())),
               static_cast<GLsizei>(std::lround(height() * devicePixelRatioF())));
    // The step bar's row, 40 pixels above the bottom, keeps clear of a
    // panel docked at the bottom left (the wizard's).
    const int barBottom = height() - 40;
    m_OpenGL.SetStepBarLeftCover(orvena::ui::DialogBase::BottomLeftCover(this,
                                                                         barBottom - m_OpenGL.GetStepIconSize()[1],
                                                                         barBottom, kStepBarPanelClearance));
    // The logo keeps clear of the tool panels over the view.
    std::vector<PixelRect> covered;
    for (const QRect& r : orvena::ui::DialogBase::PanelsOver(this))
        covered.push_back({r.left(), height() - 1 - r.bottom(), r.right() + 1, height() - r.top()});
    SetCoveredAreas(std::move(covered));
    const uint64_t rendered = GetRenderCount();
    OnDraw();
    const bool renderedScene = GetRenderCount() != rendered;
    if (m_pDocument && renderedScene)
        orvena::app::LogFirstFrame(GetMonitor(), m_pDocument->GetObjects().GetCount());
    // Any paint, a tool's overlay over the cached frame too, puts the work
    // off: it waits until the view has been quiet for a moment.
    if (m_drawWorkTimer.isActive() || (m_pDocument && renderedScene && HasPendingDrawWork()))
        m_drawWorkTimer.start(kDrawWorkDelayMs);
}

void CORVAViewWidget::OnDrawWorkTimer()
{
    if (!HasValidContext())
        return;
    // While the user turns the view or an operation runs, paints keep
    // coming or the document may be half changed: wait for a quiet moment.
    if (IsDragging() || IsLongOperationRunning()) {
        m_drawWorkTimer.start(kDrawWorkDelayMs);
        return;
    }
    if (DoPendingDrawWork(kDrawWorkStepSeconds) && HasPendingDrawWork())
        m_drawWorkTimer.start(0);
}

// ---- events ------------------------------------------------------------------------------------------------

void CORVAViewWidget::mousePressEvent(QMouseEvent* event)
{
    emit activated(this);
    const QPoint p = event->position().toPoint();
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton:
        OnLButtonDown(p.x(), p.y(), flags);
        break;
    case Qt::MiddleButton:
        OnMButtonDown(p.x(), p.y(), flags);
        break;
    case Qt::RightButton:
        OnRButtonDown(p.x(), p.y(), flags);
        break;
    default:
        break;
    }
}

void CORVAViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton:
        OnLButtonUp(p.x(), p.y(), flags);
        break;
    case Qt::MiddleButton:
        OnMButtonUp(p.x(), p.y(), flags);
        break;
    case Qt::RightButton:
        OnRButtonUp(p.x(), p.y(), flags);
        break;
    default:
        break;
    }
}

void CORVAViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(MouseFlags(event->buttons(), event->modifiers()), p.x(), p.y());
}

void CORVAViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    OnMouseMove(p.x(), p.y(), MouseFlags(event->buttons(), event->modifiers()));
}

void CORVAViewWidget::wheelEvent(QWheelEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int delta = event->angleDelta().y();
    if (delta != 0)
        OnMouseWheel(MouseFlags(event->buttons(), event->modifiers()), delta, p.x(), p.y());
    event->accept();
}

void CORVAViewWidget::keyPressEvent(QKeyEvent* event)
{
    const auto key = static_cast<unsigned>(orvena::platform::VirtualKeyFromQtKey(event->key()));
    if (key == 0) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    OnKeyDown(key, static_cast<unsigned>(std::max(1, event->count())), 0);
}

void CORVAViewWidget::keyReleaseEvent(QKeyEvent* event)
{
    const auto key = static_cast<unsigned>(orvena::platform::VirtualKeyFromQtKey(event->key()));
    if (key == 0 || event->isAutoRepeat()) {
        QOpenGLWidget::keyReleaseEvent(event);
        return;
    }
    OnKeyUp(key, 1, 0);
}

void CORVAViewWidget::leaveEvent(QEvent* event)
{
    HideHoverText();
    QOpenGLWidget::leaveEvent(event);
}

// ---- pictures of the view ------------------------------------------------------------------------------------

QImage CORVAViewWidget::RenderImage()
{
    if (!HasValidContext())
        return {};
    SetNoPresent(true);
    QImage image = grabFramebuffer();
    SetNoPresent(false);
    return image;
}

QImage CORVAViewWidget::RenderPrintImage()
{
    // Printed pictures have a white background and dark wire objects.
    int* inverse = m_pApplication ? &m_pApplication->m_Settings.m_nInverse : nullptr;
    const int saved = inverse ? *inverse : 0;
    if (inverse && saved == 0)
        *inverse = 1;
    QImage image = RenderImage();
    if (inverse)
        *inverse = saved;
    update();
    return image;
}

QRect CORVAViewWidget::PrintPlacement(int a, int b, int w, int h)
{
    if (a <= 0 || b <= 0 || w <= 0 || h <= 0)
        return {};
    const double f = static_cast<double>(b) / h;
    const double g = static_cast<double>(a) / w;
    if (f <= g)
        return QRect(static_cast<int>((a - w * f) / 2.0), 0, static_cast<int>(w * f), b);
    return QRect(0, static_cast<int>((b - h * g) / 2.0), a, static_cast<int>(h * g));
}

bool CORVAViewWidget::PrintView(QPrinter& printer)
{
#ifdef ORVENA_HAVE_PRINTSUPPORT
    const QImage image = RenderPrintImage();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Without a context the page stays blank.
    if (!image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect page = painter.viewport();
        const QRect target = PrintPlacement(page.width(), page.height(), image.width(), image.height());
        painter.drawImage(target, image);
    }
    painter.end();
    update();
    return true;
#else
    (void)printer;
    return false;
#endif
}

void CORVAViewWidget::OnSnapScreen()
{
    const QImage image = RenderImage();
    if (image.isNull())
        return;
    QApplication::clipboard()->setImage(image.convertToFormat(QImage::Format_RGB888));
}

void CORVAViewWidget::OnFilePrint()
{
#ifdef ORVENA_HAVE_PRINTSUPPORT
    QPrinter* printer = orvena::app::DefaultPrinter();
    if (!printer)
        return;
    QPrintDialog dialog(printer, window());
    if (dialog.exec() == QDialog::Accepted)
        PrintView(*printer);
#endif
}

void CORVAViewWidget::OnFilePrintDirect()
{
#ifdef ORVENA_HAVE_PRINTSUPPORT
    if (QPrinter* printer = orvena::app::DefaultPrinter())
        PrintView(*printer);
#endif
}

void CORVAViewWidget::OnFilePrintPreview()
{
#ifdef ORVENA_HAVE_PRINTSUPPORT
    QPrinter* printer = orvena::app::DefaultPrinter();
    if (!printer)
        return;
    QPrintPreviewDialog preview(printer, window());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintView(*p); });
    preview.exec();
#endif
}
