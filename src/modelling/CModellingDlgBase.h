#pragma once
// What the 2D and the 3D modelling dialog share of their window: enabling
// controls, the texts of fields, the positions of trackbars, the redraw of
// every view and the key of the tools' steady drawing. Without a window the setters do nothing and the getters answer
// an empty text, position 0 and "not enabled".
//
// User-interface thread only.

#include <cstdint>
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
    // Every view draws anew (the mesh, the area or another part of the
    // tool's steady drawing changed); with keep the views keep the new frame
    // for the steps that follow. Each call changes SteadyKey's start.
    void RedrawAll(bool keep = false);
    // After a change of the current step alone (what DrawSteady leaves out):
    // the views paint the tool's overlay over their kept frames.
    void RedrawStep();
    // A key of the steady drawing: the count of RedrawAll calls and the
    // values given, mixed.
    uint64_t SteadyKey(std::initializer_list<uint64_t> values) const;

private:
    uint64_t m_nFullRedraws = 0;
};
