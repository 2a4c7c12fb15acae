/*
 * Shifts a curve along a mesh by an offset between -maxOffset and maxOffset, set with a slider or
 * typed into a field. Both inputs end in currentOffset, which MoveCurve passes to sliderFunc; that
 * works on resultCurve, a separate curve drawn by Draw while the source is hidden. OnOK hands
 * resultCurve to the document within an undo step, and any other ending drops it. PostNcDestroy
 * gives the source its visibility back either way.
 */
#include "analysis/curves/CSliderPLDlg.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

CSliderPLDlg::CSliderPLDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CSliderPLDlg::~CSliderPLDlg() = default;

// Maps the slider linearly and reversed: position 0 gives +m and SliderMax gives -m. With m = 2, a
// quarter of SliderMax gives 4 * 0.75 - 2 = 1. Positions beyond the ends are clamped.
float CSliderPLDlg::OffsetOfPosition(int position, float m)
{
    const float offset = 2.0f * m * static_cast<float>(SliderMax - position) / static_cast<float>(SliderMax) - m;
    if (offset < -m)
        return -m;
    if (offset > m)
        return m;
    return offset;
}

// Inverse of OffsetOfPosition: with m = 2 and offset 1, steps is three quarters of SliderMax,
// which leaves one quarter as the position. An offset between two positions gets the one with the
// smaller offset, because trunc drops the fraction. The range tests must precede the cast, since
// converting NaN or a far too large float to int is undefined.
int CSliderPLDlg::PositionOfOffset(float offset, float m)
{
    const float steps = (m + offset) * static_cast<float>(SliderMax) / (2.0f * m);
    // Not finite or far outside: the nearer end.
    if (!(steps > -1.0f))
        return SliderMax;
    if (!(steps < static_cast<float>(SliderMax + 1)))
        return SliderMin;
    const int position = SliderMax - static_cast<int>(std::trunc(steps));
    return position < SliderMin ? SliderMin : (position > SliderMax ? SliderMax : position);
}

void CSliderPLDlg::ShowOffset()
{
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_OFFSET, NumericLocale::Format("%.3f", static_cast<double>(currentOffset)));
}

void CSliderPLDlg::MoveCurve()
{
    if (!active)
        return;
    sliderFunc.Move(currentOffset);
    RedrawViews(m_pDoc);
}

bool CSliderPLDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    maxOffset = MaxOffset;
    currentOffset = StartOffset;
    if (CToolWindow* w = GetWindow()) {
        w->SetSliderRange(IDC_SLIDER, SliderMin, SliderMax);
        ShowOffset();
        w->SetSliderPos(IDC_SLIDER, PositionOfOffset(currentOffset, maxOffset));
    }

    auto* source = objects.empty() ? nullptr : dynamic_cast<CObjPtCloud*>(objects.front());
    // The kind is tested as well because dynamic_cast also accepts classes derived from
    // CObjPtCloud.
    if (!source || source->GetKind() != kindPtCloud || !mesh) {
        // Nothing to move: the tool shows its window and OK only closes it.
        GetMonitor()->Log("Move PL: the tool needs a curve and a stump mesh\n");
        return true;
    }
    sourceCurve = source;
    // Must be read before the source is hidden, or PostNcDestroy would restore the hidden state.
    savedVisibility = source->GetVisible();
    source->SetVisible(0);
    resultCurve = std::make_unique<CObjPtCloud>();
    resultCurve->SetDisplayMode(source->GetDisplayMode());
    resultCurve->m_cDrawFlags = source->m_cDrawFlags;
    resultCurve->SetPointSize(source->GetPointSize());
    resultCurve->SetColor(source->GetColor());
    sliderFunc.SetMeshAndCurve(mesh, source, resultCurve.get(), maxOffset);
    // Must precede MoveCurve, which returns at once while the tool is inactive.
    active = true;
    MoveCurve();
    return true;
}

void CSliderPLDlg::OnSliderMoved()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const float offset = OffsetOfPosition(w->GetSliderPos(IDC_SLIDER), maxOffset);
    if (offset == currentOffset)
        return;
    currentOffset = offset;
    ShowOffset();
    MoveCurve();
}

void CSliderPLDlg::OnOffsetLeft()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float typed = 0.0f;
    if (NumericLocale::ParseFloat(w->GetItemText(IDC_OFFSET), typed) && std::fabs(typed) <= maxOffset) {
        if (typed != currentOffset) {
            currentOffset = typed;
            // The slider may land beside the typed value; currentOffset keeps the exact number and
            // the field its text.
            w->SetSliderPos(IDC_SLIDER, PositionOfOffset(currentOffset, maxOffset));
            MoveCurve();
        }
        return;
    }
    // Out of range, not finite or no number at all: the offset stays.
    orvena::platform::Ui().Message(NumericLocale::Format(RangeMessage, -static_cast<double>(maxOffset),
                                                         static_cast<double>(maxOffset)),
                                   orvena::platform::MsgButtons::Ok);
    ShowOffset();
}

// The field is read when it loses the focus, not at each keystroke, so a half-typed number such as
// a lone minus sign raises no message.
void CSliderPLDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_SLIDER && notifyCode == NotifyScroll)
        OnSliderMoved();
    else if (id == IDC_OFFSET && notifyCode == NotifyKillFocus)
        OnOffsetLeft();
}

void CSliderPLDlg::OnOK()
{
    if (active && resultCurve && m_pDoc) {
        // A move that left no point of the line would replace it by nothing.
        if (resultCurve->GetNumPoints() == 0) {
            orvena::platform::Ui().Message(EmptyResultMessage, orvena::platform::MsgButtons::Ok);
            return;
        }
        m_pDoc->m_Undo.BeginStep(UndoLabel);
        // Ownership leaves the tool here, so the reset in PostNcDestroy finds nothing to delete.
        CObjPtCloud* result = resultCurve.release();
        result->ComputeBoundingBox();
        m_pDoc->AddObject(sourceCurve, result, 0);
        result->SetStatus(StatusText);
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    DestroyWindow();
}

void CSliderPLDlg::PostNcDestroy()
{
    active = false;
    resultCurve.reset();
    if (sourceCurve)
        sourceCurve->SetVisible(savedVisibility);
    RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}

void CSliderPLDlg::Draw()
{
    if (!active || !resultCurve)
        return;
    const uint32_t colour = resultCurve->GetColor();
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // The colour is packed with red in the lowest byte, then green, then blue: 0x0080FF gives red
    // 1.0, green 128 / 255 = 0.502 and blue 0.
    glColor3f(static_cast<float>(colour & 0xFFu) / 255.0f, static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
              static_cast<float>((colour >> 16) & 0xFFu) / 255.0f);
    resultCurve->Draw(1, 0);
    glDisable(GL_COLOR_MATERIAL);
}
