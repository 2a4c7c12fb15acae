/*
 * Connects the edits of a scan simulation dialog with the simulation's parameters and paints the
 * result over the view. The parameters live in the simulation object itself: DoDataExchange
 * carries them to or from the edits, and LogParameters prints whatever the simulation holds at
 * that moment. Draw only reads the scans and the frame cloud.
 */
#include "scanners/intraoral/CORVAScanSimDlg.h"

#include <GL/gl.h>

#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/TransformFields.h"
#include "objects/CObjTriMesh.h"

using namespace orvena::scanners;
using orvena::document::tools::SetStatus;

CORVAScanSimDlg::CORVAScanSimDlg() {}

CORVAScanSimDlg::~CORVAScanSimDlg() = default;

bool CORVAScanSimDlg::OnInitDialog()
{
    InitTool(Caption, [this] {
        // Listed objects that are not triangle meshes fail the cast and are left out, so this list
        // can be shorter than the tool's own, or empty.
        std::vector<CObjTriMesh*> meshes;
        for (CORVAObject* object : objects)
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
                meshes.push_back(mesh);
        m_pSimulation->SetMeshes(meshes);
    });
    return true;
}

void CORVAScanSimDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    CORVAScanSimulation& s = *m_pSimulation;
    struct FloatField {
        int id;
        float* value;
    };
    // The table points straight into the simulation, so a value read from an edit takes effect
    // there at once.
    const FloatField floats[] = {{IDC_WIDTH, &s.m_fWidth},
                                 {IDC_HEIGHT, &s.m_fHeight},
                                 {IDC_FRUSTUM_ANGLE, &s.m_fFrustumAngle},
                                 {IDC_HIT_ANGLE, &s.m_fHitAngle},
                                 {IDC_MAX_DEPTH, &s.m_fMaxDepth}};
    const int intIds[2] = {IDC_X_RESOLUTION, IDC_Y_RESOLUTION};
    int32_t* ints[2] = {&s.m_nXResolution, &s.m_nYResolution};
    for (const FloatField& f : floats) {
        if (saveAndValidate)
            orvena::document::tools::ReadNumberField(*w, f.id, *f.value);
        else
            w->SetItemText(f.id, NumericLocale::Format("%.1f", static_cast<double>(*f.value)));
    }
    for (int k = 0; k < 2; ++k) {
        // Parsing goes through a local, so a failed parse cannot disturb the stored resolution.
        int value = 0;
        if (!saveAndValidate)
            w->SetItemText(intIds[k], NumericLocale::Format("%d", *ints[k]));
        else if (NumericLocale::ParseInt(w->GetItemText(intIds[k]), value))
            *ints[k] = value;
    }
}

void CORVAScanSimDlg::LogParameters()
{
    const CORVAScanSimulation& s = *m_pSimulation;
    GetMonitor()
        ->LogFormat("LenX = %.1f, lenY = %.1f, resX = %d, resY = %d, angFrust = %.1f, angHit = %.1f, depth = %.1f\n",
                    double(s.m_fWidth), double(s.m_fHeight), s.m_nXResolution, s.m_nYResolution,
                    double(s.m_fFrustumAngle), double(s.m_fHitAngle), double(s.m_fMaxDepth));
}

void CORVAScanSimDlg::Draw()
{
    scansim::DrawScans(m_vScans);
    SetStatus(m_pApp, "", 1);
    SetStatus(m_pApp,
              orvena::document::tools::LoadString(m_pApp, scansim::NavigationHintString, scansim::NavigationHintText),
              1);
    if (m_FrameCloud.GetNumPoints() < 4)
        return;
    // The scanner window as a translucent face with its outline; the GL
    // state it changes is restored.
    const CORVAPt* c = m_FrameCloud.m_vPoints.data();
    // The mask must cover each state changed below: enables, blend function, material, line width
    // and colour. A new kind of change needs its group added here.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_BLEND);
    // With alpha 0.3 the face contributes 30% and the picture behind it 70%.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.6666f, 0.0f, 0.6666f, 0.3f);
    glBegin(GL_TRIANGLES);
    // Triangles 0-1-2 and 2-3-0 share the diagonal 0-2, which fills the window only if the corners
    // run around its edge; the line loop relies on the same order.
    for (int k : {0, 1, 2, 2, 3, 0})
        glVertex3f(c[k].x, c[k].y, c[k].z);
    glEnd();
    glDisable(GL_BLEND);
    const GLfloat grey[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_BACK, GL_DIFFUSE, grey);
    glLineWidth(1.0f);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 4; ++k)
        glVertex3f(c[k].x, c[k].y, c[k].z);
    glEnd();
    glPopAttrib();
}

void CORVAScanSimDlg::OnMouseMove(int x, int y, int)
{
    m_nLastMouseX = x;
    m_nLastMouseY = y;
}
