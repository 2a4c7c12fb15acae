/*
 * Binds view command ids to handlers on the command target, each pairing an action with an update
 * handler that sets the enabled state. Nothing is bound to a particular view: the handlers ask the
 * frame for its active view widget on every call, so they follow a change of view, and without a
 * view the actions do nothing and the items are disabled. The frame must outlive the registered
 * handlers.
 */
#include "app/ViewCommands.h"

#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "app/PrintSetup.h"
#include "resources/CommandIds.h"

namespace orvena::app {

using document::CmdUI;
using namespace orvena::cmd;

void RegisterViewCommands(CMainFrame& frame, document::CommandTarget& target)
{
    CMainFrame* f = &frame;
    // Captured by value in the stored handlers, which run after this function has returned; it
    // holds just the frame pointer.
    auto view = [f]() { return f->GetActiveViewWidget(); };

    // Navigation modes: Nothing, Zoom and Move are disabled while a tool owns
    // the mouse; Rotate Free and the screen-axis rotations never are.
    struct Mode {
        int id;
        int mode;
        // Example with CanNavigate() false: ID_NAV_ZOOM gives false || false and is disabled,
        // while ID_ROTATE_X gives true || false and stays enabled as long as there is a view.
        bool alwaysEnabled;
    };
    static const Mode modes[] = {{ID_NAV_NOTHING, CORVAView::NavNothing, false},
                                 {ID_ROTATE_FREE, CORVAView::NavRotateFree, true},
                                 {ID_NAV_ZOOM, CORVAView::NavZoom, false},
                                 {ID_NAV_MOVE, CORVAView::NavMove, false},
                                 {ID_ROTATE_X, CORVAView::NavRotateX, true},
                                 {ID_ROTATE_Y, CORVAView::NavRotateY, true},
                                 {ID_ROTATE_Z, CORVAView::NavRotateZ, true}};
    for (const Mode& m : modes) {
        target.On(
            m.id,
            [view, m] {
                if (CORVAViewWidget* v = view())
                    v->SetNavigationMode(m.mode);
            },
            [view, m](CmdUI& ui) {
                CORVAViewWidget* v = view();
                ui.Enable(v && (m.alwaysEnabled || v->CanNavigate()));
                // Read from the view at each update rather than remembered here, so the mark also
                // follows a mode that was set by other means.
                ui.SetRadio(v && v->GetNavigationMode() == m.mode);
            });
    }

    auto navigating = [view](CmdUI& ui) {
        CORVAViewWidget* v = view();
        ui.Enable(v && v->CanNavigate());
    };
    auto always = [view](CmdUI& ui) { ui.Enable(view() != nullptr); };
    // Registers a CORVAView member without arguments as a command. The reference to target is used
    // only during registration; the stored action keeps copies of view and the member pointer.
    auto on = [&target, view](int id, void (CORVAView::*command)(), const document::UpdateHandler& update) {
        target.On(
            id,
            [view, command] {
                if (CORVAViewWidget* v = view())
                    (v->*command)();
            },
            update);
    };
    on(ID_RESET_VIEW, &CORVAView::OnResetView, navigating);
    on(ID_CENTER_VIEW, &CORVAView::OnCenterView, navigating);
    on(ID_VIEW_XY_PROJECTION, &CORVAView::OnViewXYProjection, navigating);
    on(ID_VIEW_XZ_PROJECTION, &CORVAView::OnViewXZProjection, navigating);
    on(ID_VIEW_YZ_PROJECTION, &CORVAView::OnViewYZProjection, navigating);
    on(ID_VIEW_TOP, &CORVAView::OnViewTop, navigating);
    on(ID_VIEW_BOTTOM, &CORVAView::OnViewBottom, navigating);
    on(ID_VIEW_LEFT, &CORVAView::OnViewLeft, navigating);
    on(ID_VIEW_RIGHT, &CORVAView::OnViewRight, navigating);
    on(ID_VIEW_FRONT, &CORVAView::OnViewFront, navigating);
    on(ID_VIEW_BACK, &CORVAView::OnViewBack, navigating);
    on(ID_VIEW_ISOMETRIC, &CORVAView::OnViewIsometric, navigating);
    on(ID_STORE_VIEWPORT, &CORVAView::OnStoreViewport, always);
    // A view alone is not enough here: it must also report that it can restore a viewport.
    on(ID_RESTORE_VIEWPORT, &CORVAView::OnRestoreViewport, [view](CmdUI& ui) {
        CORVAViewWidget* v = view();
        ui.Enable(v && v->CanRestoreViewport());
    });
    on(ID_DRAW_ORIGIN, &CORVAView::OnDrawOrigin, always);
    // The id is captured, so one action body serves the four arrows and OnArrowCommand receives
    // which one was meant.
    for (int id : {ID_NAV_UP, ID_NAV_DOWN, ID_NAV_LEFT, ID_NAV_RIGHT})
        target.On(
            id,
            [view, id] {
                if (CORVAViewWidget* v = view())
                    v->OnArrowCommand(id);
            },
            always);

    // Counterpart of `on` for members of CORVAViewWidget. With printing set, the item is also
    // disabled in a build without print support, even if a view is active; Snap Screen passes
    // false and needs just a view.
    auto widget = [&target, view](int id, void (CORVAViewWidget::*command)(), bool printing) {
        target.On(
            id,
            [view, command] {
                if (CORVAViewWidget* v = view())
                    (v->*command)();
            },
            [view, printing](CmdUI& ui) { ui.Enable(view() != nullptr && (!printing || PrintSetupAvailable())); });
    };
    widget(ID_SNAP_SCREEN, &CORVAViewWidget::OnSnapScreen, false);
    widget(ID_FILE_PRINT, &CORVAViewWidget::OnFilePrint, true);
    // Ctrl+P sends its own id while the File menu shows the key at "Print...":
    // the key prints, as the menu says.
    widget(ID_PRINT_SCREEN, &CORVAViewWidget::OnFilePrint, true);
    widget(ID_FILE_PRINT_DIRECT, &CORVAViewWidget::OnFilePrintDirect, true);
    widget(ID_FILE_PRINT_PREVIEW, &CORVAViewWidget::OnFilePrintPreview, true);
}

}   // namespace orvena::app
