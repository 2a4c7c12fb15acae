#pragma once
// "Remove Skinny Triangles" (template 344): the smallest edge length and the
// smallest altitude a triangle may keep, both in average edge lengths, and
// "Keep old data". The caller presets the members, runs DoModal and reads
// them back after OK.

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CRemoveSkinnyTrisDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::RemoveSkinnyTrisTemplate;
    static constexpr int IDC_MIN_EDGE_LENGTH = orvena::platform::dlg::RemoveSkinnyTrisEdgeLength;
    static constexpr int IDC_MIN_ALTITUDE = orvena::platform::dlg::RemoveSkinnyTrisAltitude;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::RemoveSkinnyTrisKeepOldData;

    explicit CRemoveSkinnyTrisDlg(QWidget* parent = nullptr);

    float minEdgeLength = 0.0f;
    float minAltitude = 0.0f;
    int keepOldData = 0;
};
