#pragma once
// Small pieces the tool dialogs of the document library share: the status
// texts, the settings they draw with and the redraw of the views.

#include <string>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::tools {

// String 129, the key hint of the picking tools (status pane 1).
constexpr int PickHintString = 129;
constexpr const char* PickHintText = "LMB to pick, mouse to transform view, DoubleClick LMB to end";

inline void SetStatus(CORVAApp* app, const std::string& text, int pane)
{
    if (app)
        app->SetStatusText(text, pane);
}

inline std::string LoadString(const CORVAApp* app, int id, const char* english)
{
    return app ? app->GetString(id, english) : std::string(english);
}

// The "DefaultPtSize" setting: added to every point size the tools draw.
inline float DefaultPointSize(const CORVAApp* app)
{
    return app ? static_cast<float>(app->m_Settings.m_nDefaultPtSize) : 0.0f;
}

inline void RedrawViews(CORVADoc* doc)
{
    if (doc)
        doc->UpdateAllViews(1);
}

// After a change of the tool's overlay alone: the views paint it over their kept frame.
inline void RedrawOverlays(CORVADoc* doc)
{
    if (doc)
        doc->RedrawViewOverlays();
}

}   // namespace orvena::document::tools
