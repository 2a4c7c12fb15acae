// The logo and the wizard's step bar never cover the order after a fit: an
// order of the synthetic jaw walked through the steps in a window of a
// about as high as wide, with one view and with the side views shown; after each
// step's fit (and after Center View and Reset View) the projected box of what the views fit
// meets neither the logo's rectangle nor a step icon's, and the wizard's
// panel, docked at the bottom left, covers no step icon. With ORVENA_SHOT_DIR
// set, the screen under the main window (with the wizard's panel) is saved
// there after each check as
// "overlays-<k>.png"; the paths are printed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/COpenGLFunc.h"
#include "platform_qt/DialogBase.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

// Client pixels, y downward: [left, right) x [top, bottom).
struct ClientRect {
    int left, top, right, bottom;
    bool Meets(const ClientRect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

std::string Describe(const ClientRect& r)
{
    std::ostringstream text;
    text << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
    return text.str();
}

class ViewOverlays : public orvena::test::TrayWizardApp {
protected:
    ViewOverlays() : TrayWizardApp("overlays-") {}
    void SetUp() override
    {
        StartOnSyntheticJaw("view-overlays", "V-1");
        if (HasFatalFailure())
            return;
        // A window about as high as wide: the order, fitted to the whole view,
        // would reach down into the logo.
        frame->showNormal();
        frame->resize(780, 820);
        ASSERT_TRUE(orvena::test::WaitExposed(Panel()));
        orvena::test::Settle(100);
    }
    void TearDown() override { QuitUnsaved(); }
    void Next() { NextOnSyntheticJaw(); }
    // Every shown view: the box it fits, projected, against the logo and the
    // step icons as it draws them.
    void ExpectModelClearOfTheOverlays(const std::string& when, bool panelClear = true)
    {
        SCOPED_TRACE(when);
        for (CORVAViewWidget* view : frame->GetViews()) {
            if (!view->isVisible() || view->width() < 50 || view->height() < 50)
                continue;
            SCOPED_TRACE("view role " + std::to_string(view->GetViewRole()));
            // The step positions are those of the view's last paint.
            const int paints = view->GetPaintCount();
            view->update();
            ASSERT_TRUE(orvena::test::WaitFor([&] { return view->GetPaintCount() > paints; }));
            const COpenGLFunc& gl = view->GetOpenGL();
            const int w = gl.GetWidth(), h = gl.GetHeight();
            float box[6];
            ASSERT_TRUE(COpenGLFunc::GetSceneBox(doc, view->GetInteractionElement(), box));
            ClientRect model{w, h, 0, 0};
            for (int corner = 0; corner < 8; ++corner) {
                int x = 0, y = 0;
                ASSERT_TRUE(
                    gl.WorldToClient(box[corner & 1 ? 1 : 0], box[corner & 2 ? 3 : 2], box[corner & 4 ? 5 : 4], x, y));
                model.left = std::min(model.left, x);
                model.right = std::max(model.right, x + 1);
                model.top = std::min(model.top, y);
                model.bottom = std::max(model.bottom, y + 1);
            }
            // A fit that shrank the order to nothing would pass trivially.
            EXPECT_GT(std::max(model.right - model.left, model.bottom - model.top), std::min(w, h) / 5)
                << Describe(model);
            if (view->GetLogo() && gl.IsLogoLoaded()) {
                const COpenGLImage& logo = gl.GetLogo();
                const int left = std::max(0, w - logo.width - 20);
                const ClientRect logoRect{left, h - 20 - logo.height, left + logo.width, h - 20};
                EXPECT_FALSE(model.Meets(logoRect))
                    << "the logo " << Describe(logoRect) << " covers the order " << Describe(model);
            }
            if (view->GetStepBar() && Wizard()) {
                for (int k = 0; k <= 8; ++k) {
                    const int x = gl.GetStepPositions()[static_cast<size_t>(k)];
                    ASSERT_GT(x, -1000) << "step " << k << " not drawn";
                    const ClientRect icon{x, h - 40 - 64, x + 64, h - 40};
                    EXPECT_FALSE(model.Meets(icon))
                        << "step icon " << k << " " << Describe(icon) << " covers the order " << Describe(model);
                }
                // The wizard's panel, docked at the bottom left, covers no icon
                // where the bar, begun right of it, keeps icons of at least 16
                // pixels (the side views shown in this narrow window leave
                // less: there the bar stays under the panel).
                auto* panel = qobject_cast<orvena::ui::DialogBase*>(Panel());
                const auto [iconWidth, iconHeight] = gl.GetStepIconSize();
                const QRect frame = panel ? panel->frameGeometry().translated(-view->mapToGlobal(QPoint(0, 0)))
                                          : QRect();
                const int room = gl.GetStepPositions()[8] + iconWidth - (frame.right() + 1 + 10);
                // Nor does the panel cover the order where the view is wide
                // enough to keep it clear (one view in this window).
                if (panelClear && panel && panel->isVisible() && panel->DockView() == view) {
                    ++panelModelChecks;
                    const ClientRect panelRect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
                    EXPECT_FALSE(model.Meets(panelRect))
                        << "the wizard " << Describe(panelRect) << " covers the order " << Describe(model);
                }
                if (panel && panel->isVisible() && panel->DockView() == view && room >= 9 * 16) {
                    ++panelChecks;
                    const ClientRect panelRect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
                    for (int k = 0; k <= 8; ++k) {
                        const int x = gl.GetStepPositions()[static_cast<size_t>(k)];
                        const ClientRect icon{x, h - 40 - iconHeight, x + iconWidth, h - 40};
                        EXPECT_FALSE(panelRect.Meets(icon)) << "the wizard covers step icon " << k << " "
                                                            << Describe(icon) << ", panel " << Describe(panelRect);
                    }
                }
            }
        }
        // The screen, so that the wizard's panel over the view shows too.
        if (std::getenv("ORVENA_SHOT_DIR")) {
            orvena::test::ShootScreen("overlays-" + std::to_string(++shots), frame, frame->frameGeometry());
            std::cout << "[ shot     ] " << when << "\n";
        }
    }

    int shots = 0;
    int panelChecks = 0;        // views where the panel was checked against the bar
    int panelModelChecks = 0;   // views where the panel was checked against the order
};

TEST_F(ViewOverlays, TheLogoAndTheStepBarLeaveTheOrderFreeAfterEachStepsFit)
{
    while (Wizard()->GetCurrentStep() < 6) {
        Next();
        if (HasFatalFailure())
            return;
        ExpectModelClearOfTheOverlays("step " + std::to_string(Wizard()->GetCurrentStep() + 1) + "/9");
    }
    // Center View with the side views shown: each view keeps clear of what it draws.
    frame->ShowSideViews();
    orvena::test::Settle(100);
    frame->GetMainView()->OnCenterView();
    orvena::test::Settle(30);
    ExpectModelClearOfTheOverlays("side views shown, Center View", false);
    frame->HideSideViews();
    orvena::test::Settle(100);
    frame->GetMainView()->OnCenterView();
    orvena::test::Settle(30);
    ExpectModelClearOfTheOverlays("one view, Center View");
    frame->GetMainView()->OnResetView();
    orvena::test::Settle(30);
    ExpectModelClearOfTheOverlays("one view, Reset View");
    EXPECT_GT(panelChecks, 0) << "the wizard's panel was never checked against the step bar";
    EXPECT_GT(panelModelChecks, 0) << "the wizard's panel was never checked against the order";
}

}   // namespace
