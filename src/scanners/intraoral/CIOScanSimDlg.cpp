/*
 * Connects the edits, the mouse and the overlay to a CIOScanSimulation, which holds the parameter
 * values itself. DoDataExchange moves all eight between window and simulation, while OnMouseMove
 * refreshes just width and height, takes position and axes from the view, rebuilds the frame and
 * repaints. Draw then shows what m_vScans and m_FrameCloud hold.
 */
#include "scanners/intraoral/CIOScanSimDlg.h"

#include <GL/gl.h>

#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/TransformFields.h"
#include "objects/document/COpenGLFunc.h"

using namespace orvena::scanners;
using orvena::document::tools::ReadNumberField;

CIOScanSimDlg::CIOScanSimDlg()
{
    m_FrameCloud.SetDisplayMode(dispPolyline);
    // Added with an or, so that the cloud's other draw flags stay as they are.
    m_FrameCloud.m_cDrawFlags |= CObjPtCloud::drawClosed;
}

CIOScanSimDlg::~CIOScanSimDlg() = default;

bool CIOScanSimDlg::OnInitDialog()
{
    InitTool(Caption, [this] { m_pSimulation->SetMeshes(objects); });
    return true;
}

void CIOScanSimDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    CIOScanSimulation& s = *m_pSimulation;
    struct Field {
        int id;
        float* value;
        const char* format;
    };
    // One table serves both directions, so an edit is read into the parameter it was written from.
    // The format limits what survives the round trip: 0.0256 in an edit with three decimals shows
    // as 0.026 and is read back as that.
    const Field fields[] = {{IDC_WIDTH, &s.m_fWidth, "%.1f"},
                            {IDC_HEIGHT, &s.m_fHeight, "%.1f"},
                            {IDC_POINT_RESOLUTION, &s.m_fPointResolution, "%.3f"},
                            {IDC_LINE_RESOLUTION, &s.m_fLineResolution, "%.3f"},
                            {IDC_HIT_ANGLE, &s.m_fHitAngle, "%.1f"},
                            {IDC_NOISE_X, &s.m_fNoiseX, "%.3f"},
                            {IDC_NOISE_Y, &s.m_fNoiseY, "%.3f"},
                            {IDC_NOISE_Z, &s.m_fNoiseZ, "%.3f"}};
    for (const Field& f : fields) {
        if (saveAndValidate)
            ReadNumberField(*w, f.id, *f.value);
        else
            w->SetItemText(f.id, NumericLocale::Format(f.format, static_cast<double>(*f.value)));
    }
}

void CIOScanSimDlg::LogParameters()
{
    const CIOScanSimulation& s = *m_pSimulation;
    GetMonitor()->LogFormat(
        "Width = %.1f, height = %.1f, point res = %.3f, line res = %.3f, angHit = %.1f\xC2\xB0, "
        "noiseX = %.3f, noiseY = %.3f, noiseZ = %.3f\n",
        double(s.m_fWidth), double(s.m_fHeight), double(s.m_fPointResolution), double(s.m_fLineResolution),
        double(s.m_fHitAngle), double(s.m_fNoiseX), double(s.m_fNoiseY), double(s.m_fNoiseZ));
}

void CIOScanSimDlg::Draw()
{
    scansim::DrawScans(m_vScans);
    if (m_FrameCloud.GetNumPoints() == 0)
        return;
    glColor3f(0.6666f, 0.0f, 0.6666f);
    m_FrameCloud.Draw(1, 0);
}

void CIOScanSimDlg::OnMouseMove(int x, int y, int flags)
{
    CToolWindow* w = GetWindow();
    CORVAView* view = PaintingView();
    if (!w || !view)
        return;
    ReadNumberField(*w, IDC_WIDTH, m_pSimulation->m_fWidth);
    ReadNumberField(*w, IDC_HEIGHT, m_pSimulation->m_fHeight);
    COpenGLFunc& gl = view->GetOpenGL();
    gl.GetRightVector(m_fRight);
    gl.GetUpVector(m_fUp);
    view->MakeCurrent();
    float world[3];
    // When the conversion fails, the last position is kept and the frame is rebuilt there.
    if (gl.ClientToWorld(x, y, PreviewDepth, world))
        for (int k = 0; k < 3; ++k)
            m_fPosition[k] = world[k];
    BuildFrame();
    // No preview while the left button drags the view.
    if (flags & MouseKeyLeft)
        m_FrameCloud.Clear();
    view->RedrawNow();
}

// Handled as a move, so the outline returns on release without waiting for the mouse to move,
// provided the flags no longer hold the left button.
void CIOScanSimDlg::OnLButtonUp(int x, int y, int flags) { OnMouseMove(x, y, flags); }
