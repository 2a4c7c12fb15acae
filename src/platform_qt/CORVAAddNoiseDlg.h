#pragma once
// "Add Noise" (template 370): the distance in mm by which points may move,
// the axes they move along and "Keep old data". The caller presets the
// members, runs DoModal and reads them back after OK; a distance that does
// not parse keeps the dialog open with the kit's message. The dialog moves
// to the top of the active view (1 pixel above it), its right edge 3 pixels
// inside the main window's right edge.

#include <QPointer>

#include "platform/EditTransformDialogs.h"
#include "platform_qt/DialogBase.h"

class CORVAAddNoiseDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::AddNoiseTemplate;

    explicit CORVAAddNoiseDlg(QWidget* parent = nullptr);

    int keepOldData = 0;
    int axisX = 0;
    int axisY = 0;
    int axisZ = 0;
    float distance = 0.0f;   // mm

    bool OnInitDialog() override;

private:
    QPointer<QWidget> m_pView;   // active when the dialog was built
};
