#pragma once
// "Display Flags" (command 33353, template 412): three check boxes that
// switch drawing flags of the tool's objects at once: point numbers (bit 0),
// closed line (bit 1) and 3D (bit 2) of each object's draw-flag byte. A box
// shows set when every object has the flag, clear when none has it, and
// highlighted for a mix. The panel is not docked and leaves the view's
// interaction mode alone; Close ends it.

#include "objects/document/CInteractionDlg.h"

class CSetDisplayFlagsDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 412;
    static constexpr int IDC_POINT_NUMBERS = 1464;
    static constexpr int IDC_LINE_CLOSED = 1465;
    static constexpr int IDC_3D = 1466;

    CSetDisplayFlagsDlg();

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;

    // The boxes' states (0, 1, or 2 for a mix at the start).
    int pointNumbers = 0;
    int lineClosed = 0;
    int threeD = 0;
};
