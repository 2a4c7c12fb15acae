#pragma once
// The tray wizard's window: template 642 in Qt Widgets. Every control of the
// nine step panels sits at a fixed rectangle, converted from dialog units by
// the dialog font's base units, and carries its control id, so the wizard's
// CToolWindow reaches it for texts, enable and check states and list
// entries, and the user's actions reach the wizard by id (CToolPanel). The
// panel follows the wizard's control model (CKerbixWizardControls): which
// controls are shown, where they are, which has the focus, and the Next
// button's icons.
//
// Texts longer than their template rectangle (German ones, mostly) are not
// cut: such a control grows to the right into the free room beside it, then
// into the field it labels, which gives up that much of its left side; only
// what still does not fit is set in a smaller font. The same widening is
// applied wherever the wizard moves the control.
//
// User-interface thread only.

#include <QPointer>

#include <map>
#include <utility>

#include "dialogs/CToolPanel.h"
#include "tray/wizard/KerbixWizardTemplate.h"

class CIconButton;
class CKerbixWizardDlg;

namespace orvena::dialogs {

class CKerbixWizardPanel final : public CToolPanel, public CKerbixWizardControls::Listener {
    Q_OBJECT
public:
    explicit CKerbixWizardPanel(QWidget* parent = nullptr);
    ~CKerbixWizardPanel() override;

    // The wizard that owns the panel: its model gets the panel's base units
    // and the panel as its listener, and the panel takes the model's state.
    void SetTool(CInteractionDlg* tool) override;
    CKerbixWizardDlg* Wizard() const { return m_pWizard; }

    // The dialog font's base units (pixels per 4 horizontal, 8 vertical units).
    int BaseUnitX() const { return m_nBaseX; }
    // How far a control's text made the panel move its left edge and widen
    // it, in pixels ({0, 0} for most controls).
    std::pair<int, int> TextWidening(int id) const;
    int BaseUnitY() const { return m_nBaseY; }

    void OnControlShown(int id, bool shown) override;
    void OnControlMoved(int id, const KerbixRect& rect) override;
    void OnFocusChanged(int id) override;
    void OnControlRedraw(int id) override;

protected:
    // Keys of every control go to the wizard's key handling first
    // (CKerbixWizardDlg::PreTranslateMessage); outside its edit fields Enter
    // and Escape never reach the dialog's OK or Cancel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The widening of the controls whose texts are too long (see above).
    void FitTextsToControls();
    struct Widening {
        int left = 0;    // added to the left edge, pixels
        int width = 0;   // added to the width
    };
    std::map<QWidget*, Widening> m_Widening;
    // The id of the control with the keyboard focus, 0 for none.
    int FocusedControl() const;
    // Back's and Next's icons from the wizard's fields.
    void UpdateIconButtons();

    CKerbixWizardDlg* m_pWizard = nullptr;
    int m_nBaseX = kerbix_template::DefaultBaseUnitX;
    int m_nBaseY = kerbix_template::DefaultBaseUnitY;
    QPointer<CIconButton> m_pBack;
    QPointer<CIconButton> m_pNext;
    // The key event last handled: a key the focused control leaves travels
    // on to its parents, each of which the filter watches.
    const QEvent* m_pLastKey = nullptr;
    unsigned long m_nLastKeyTime = 0;
    int m_nLastKeyCode = 0;
    int m_nLastKeyType = 0;
    bool m_bLastKeyConsumed = false;
};

// The wizard's panel, template 642.
CToolPanel* BuildKerbixWizardPanel();

}   // namespace orvena::dialogs
