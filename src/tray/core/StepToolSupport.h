#pragma once
// What the tray wizard's step tools share: their string look-up and redraw
// (CStepToolDlg), and the start-up and end around a tool that may end inside
// its own OnInitDialog (nothing to work on, a refused start) and is then
// deleted before Create returns. The tool sets the flag it is handed at its
// end; Open reads only that local flag, never the tool.
//
//   auto* tool = new CKerbixEngraveDlg;
//   ... presets and the object list ...
//   return OpenStepTool(tool, owner, tool->m_pEnded, Template);
//
// User-interface thread only.

#include <string>

#include "objects/document/CInteractionDlg.h"

// The base of the step tools that derive from the dialog itself: what each
// of them needs of the application and the document.
class CStepToolDlg : public CInteractionDlg {
public:
    using CInteractionDlg::CInteractionDlg;

    // Passed on to the document's wizard; without one message 393 and false.
    bool CanClose(bool closing) override;

protected:
    // String `id` in the program's language; `english` without an application.
    std::string Text(int id, const char* english) const;
    // Every view draws anew; with keep the views keep the new frame for the
    // overlay redraws that follow (picks, flips).
    void RedrawAllViews(bool keep = false);
    // After a change of what the tool draws alone: the views paint it over
    // their kept frames.
    void RedrawToolOverlay();
};

// Makes `owner` the tool's parentTool and creates its window from the
// template. Null when the tool ended (and is gone) during Create; else the
// tool, with its ended flag cleared again.
template <class Tool>
Tool* OpenStepTool(Tool* tool, CInteractionDlg* owner, bool*& endedFlag, int templateId)
{
    bool ended = false;
    tool->parentTool = owner;
    endedFlag = &ended;
    tool->Create(templateId);
    if (ended)
        return nullptr;
    endedFlag = nullptr;
    return tool;
}

// The last of a step tool's PostNcDestroy: a running Open learns of the end,
// the owner hears (code, result), and the base deletes the tool; the tool is
// not read after this.
inline void HandBackStepTool(CInteractionDlg* tool, bool* endedFlag, int code, int result)
{
    if (endedFlag)
        *endedFlag = true;
    if (tool->parentTool)
        tool->parentTool->OnChildToolEnded(code, result);
    tool->CInteractionDlg::PostNcDestroy();
}
