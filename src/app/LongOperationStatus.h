#pragma once
// The status service of the main window, wrapped so that the views keep their
// last frame while a long operation runs: from the first wait cursor to the
// last one taken off, and during every progress step (which lets paints
// through while the operation has the document half changed). When the last
// long operation ends, the views are asked to paint again.
//
// User-interface thread only: wait cursors put up on any other thread (a task
// run beside the reporting thread) are dropped, as CORVAApp drops their
// progress.

#include <functional>
#include <string>

#include "platform/Services.h"

namespace orvena::app {

class LongOperationStatus final : public platform::IStatus {
public:
    // `inner` must outlive this object; `onEnd` runs when no long operation is left.
    LongOperationStatus(platform::IStatus* inner, std::function<void()> onEnd);

    void SetText(int pane, const std::string& text) override;
    std::string GetText(int pane) const override;
    bool SetProgress(int permille) override;
    void BeginOperation() override;
    void PushWaitCursor() override;
    void PopWaitCursor() override;
    PaneLayout GetProgressPaneLayout() const override;
    void SetProgressPaneLayout(const PaneLayout& layout) override;
    PumpResult PumpEventsWatchingClick(int watchId) override;

private:
    void End();

    platform::IStatus* m_pInner;
    std::function<void()> m_onEnd;
    int m_nWaitDepth = 0;
};

}   // namespace orvena::app
