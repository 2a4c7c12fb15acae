/*
 * Keeps one whole number in step between a slider and an edit field. DoModal builds the model,
 * then each change handler hands its value to OnSliderMoved or OnEditChanged, which filters it,
 * stores it in m_nCurrentSize and calls Apply. The starting size must be in that member before
 * DoModal, because MakeModel reads it.
 */
#include "objects/document/CORVAPixelSizeDlg.h"

#include <cstdio>

#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

constexpr int RightInset = 3;
constexpr int TopRaise = 1;

}   // namespace

CORVAPixelSizeDlg::Point CORVAPixelSizeDlg::Placement(int mainWindowRight, int viewTop, int dialogWidth)
{
    // A main window edge at 1000, a view top at 80 and a width of 200 give (797, 79).
    return {mainWindowRight - RightInset - dialogWidth, viewTop - TopRaise};
}

std::string CORVAPixelSizeDlg::EditText() const { return std::to_string(m_nCurrentSize); }

void CORVAPixelSizeDlg::Apply()
{
    if (m_pObjects)
        for (CORVAObject* p : *m_pObjects)
            if (p)
                p->SetPointSize(static_cast<float>(m_nCurrentSize));
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CORVAPixelSizeDlg::OnSliderMoved(int position)
{
    if (position < MinSize || position > MaxSize || position == m_nCurrentSize)
        return;
    m_nCurrentSize = position;
    Apply();
}

std::string CORVAPixelSizeDlg::OnEditChanged(const std::string& text)
{
    int value = 0;
    // "%d" skips leading blanks and stops at the first character that does not fit, so "7abc"
    // counts as 7 and "2.5" as 2, while empty text converts nothing.
    if (std::sscanf(text.c_str(), "%d", &value) != 1 || value < MinSize || value > MaxSize)
        return EditText();
    if (value != m_nCurrentSize) {
        m_nCurrentSize = value;
        Apply();
    }
    // Accepted text goes back as typed: "07" stays "07" although the size is 7.
    return text;
}

void CORVAPixelSizeDlg::Publish(orvena::platform::DialogModel& model) const
{
    model.SetInt(IDC_SLIDER, m_nCurrentSize);
    model.SetText(IDC_EDIT, EditText());
}

orvena::platform::DialogModel CORVAPixelSizeDlg::MakeModel()
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_SLIDER, "", m_nCurrentSize, MinSize, MaxSize);
    model.AddText(IDC_EDIT, "", EditText());
    return model;
}

bool CORVAPixelSizeDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // The handlers write the answer back so that the window shows it.
    model.Field(IDC_SLIDER).onChange = [this, &model](const orvena::platform::DialogField& f) {
        OnSliderMoved(static_cast<int>(f.number));
        Publish(model);
    };
    model.Field(IDC_EDIT).onChange = [this, &model](const orvena::platform::DialogField& f) {
        const std::string shown = OnEditChanged(f.text);
        // After a refused entry this puts the slider at the unchanged size.
        model.SetInt(IDC_SLIDER, m_nCurrentSize);
        model.SetText(IDC_EDIT, shown);
    };
    return orvena::platform::Ui().RunDialog(model);
}
