#pragma once
// Set Rotation Point (command 32909, empty template 357, no panel): the first
// click that hits one of the tool's objects makes the hit point the main
// view's rotation centre and ends the tool; clicks on empty space are
// ignored. Escape ends it too.

#include "objects/document/CInteractionDlg.h"

class CSetRotationPointDlg : public CInteractionDlg {
public:
    CSetRotationPointDlg();

    bool OnInitDialog() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
};
