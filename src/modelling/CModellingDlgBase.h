#pragma once
// What the 2D and the 3D modelling dialog share of their window: enabling
// controls, the texts of fields, the positions of trackbars and the redraw of
// every view. Without a window the setters do nothing and the getters answer
// an empty text, position 0 and "not enabled".
//
// User-interface thread only.

#include <initializer_list>
#include <string>

#include "objects/document/CInteractionDlg.h"

class CModellingDlgBase : public CInteractionDlg {
public:
    explicit CModellingDlgBase(int templateId) : CInteractionDlg(templateId) {}

protected:
    void Enable(std::initializer_list<int> ids, bool enable);
    bool IsEnabled(int id) const;
    void SetText(int id, const std::string& text);
    std::string GetText(int id) const;
    void SetSlider(int id, int position);
    int GetSlider(int id) const;
    void RedrawAll();
};
