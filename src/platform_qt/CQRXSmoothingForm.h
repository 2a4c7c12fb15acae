#pragma once
// The form of "Smooth Cloud" (template 356, model CQRXSmoothingDlg): search
// radius in average point distances (0 to 1000), iterations (1 to 1000000),
// limit in millimetres and "Keep old data". A value out of range keeps the
// form open with the range message. When it opens it keeps its size and
// moves so that its right edge lies 3 pixels left of the main window's right
// edge and its top 1 pixel above the top of the view that was active when it
// was built.

#include <QPointer>

#include "platform/CQRXSmoothingDlg.h"
#include "platform_qt/DialogBase.h"

class CQRXSmoothingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CQRXSmoothingForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int keepOldData = 0;
    int iterations = 0;
    float searchRadius = 0.0f;   // times the average point distance
    float limit = 0.0f;          // mm

private:
    QPointer<QWidget> m_pView;   // active when the form was built
};
