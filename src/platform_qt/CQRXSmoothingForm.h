#pragma once
// The form of "Smooth Cloud" (template 356, model CQRXSmoothingDlg): search
// radius in average point distances (0 to 1000), iterations (1 to 1000000),
// limit in millimetres and "Keep old data". A value out of range keeps the
// form open with the range message. It docks at the top right of the view
// that was active when it was built.

#include <QPointer>

#include "platform/CQRXSmoothingDlg.h"
#include "platform_qt/DialogBase.h"

class CQRXSmoothingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CQRXSmoothingForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    float searchRadius = 0.0f;   // times the average point distance
    int iterations = 0;
    float limit = 0.0f;   // mm
    int keepOldData = 0;

private:
    QPointer<QWidget> m_pView;   // active when the form was built
};
