#pragma once
// The form of "Match Scans" (template 354, scanners/range/CQRXMatchingDlg.h):
// the search-radius factor, and inside the group "Advanced Parameters" the
// sample size, the overlap minimum and the precision level. It opens
// collapsed at the top right of the main window, one pixel above the active
// view, with the advanced part hidden and disabled; "More >>" (1316) shows
// it and reads "<< Less", which collapses the form again. A value out of
// range keeps the form open on its field with the range message.
// RegisterQRXMatchingForm() makes it the window of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CQRXMatchingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CQRXMatchingForm(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void Collapse();
    void Expand();
    void OnMoreLess();
    bool IsExpanded() const { return m_bExpanded; }
    int FullHeight() const { return m_nFullHeight; }
    int CollapsedHeight() const { return m_nCollapsedHeight; }

    float searchRadius = 0.0f;   // times the average point distance
    int sampleSize = 0;
    int overlap = 0;
    int precision = 0;

private:
    void ShowAdvanced(bool show);

    bool m_bExpanded = true;
    int m_nFullHeight = 0;
    int m_nFullWidth = 0;
    int m_nCollapsedHeight = 0;
};

void RegisterQRXMatchingForm();

}   // namespace orvena::dialogs
