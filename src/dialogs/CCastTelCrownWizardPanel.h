#pragma once
// The telescopic crown wizard's window: template 546 in Qt Widgets. Every
// control of the seven pages sits at its fixed template rectangle, converted
// from dialog units by the dialog font's base units, and carries its control
// id; the wizard shows a page by showing and hiding controls and never moves
// one. The two tab controls (1740, 1764) speak the combo box interface to the
// wizard's CToolWindow (items, current item, selection change), the trackbars
// run from 0 to 30, and the six icon buttons draw the panel's own pictures
// for the icon ids the wizard sets (545 to 608).
//
// RegisterTelCrownWizardPanel() installs the panel at start-up.
//
// User-interface thread only.

#include <QIcon>
#include <QPointer>

#include "dialogs/CToolPanel.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

namespace orvena::dialogs {

class CCastTelCrownWizardPanel final : public CToolPanel, public CCastTelCrownWizardDlg::PageListener {
    Q_OBJECT
public:
    explicit CCastTelCrownWizardPanel(QWidget* parent = nullptr);
    ~CCastTelCrownWizardPanel() override;

    // The wizard that owns the panel hears it as its page listener; the
    // panel takes the wizard's icon buttons and focus.
    void SetTool(CInteractionDlg* tool) override;
    CCastTelCrownWizardDlg* Wizard() const { return m_pWizard; }

    void OnPageFocus(int id) override;
    void OnIconButtonChanged(const CCastTelCrownWizardDlg::IconButton& button) override;

    // The dialog font's base units (pixels per 4 horizontal, 8 vertical units).
    int BaseUnitX() const { return m_nBaseX; }
    int BaseUnitY() const { return m_nBaseY; }
    // A template rectangle in client pixels.
    QRect ToPixels(int x, int y, int cx, int cy) const;

    // Where a tab control of the panel (1740, 1764) draws its tab `index`,
    // in the control's coordinates; empty for another widget or index.
    static QRect TabRect(QWidget* tabControl, int index);

    // The picture of an icon resource id of the wizard (545 to 608); a null
    // icon for an id it does not use.
    static QIcon IconPicture(int iconId);

protected:
    // A key that the focused control leaves travels on to its parents, each
    // of which hands it to the wizard: the wizard hears every key press once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();

    // The key press last handed on, told apart by its object, time and key.
    const QEvent* m_pLastKey = nullptr;
    unsigned long m_nLastKeyTime = 0;
    int m_nLastKey = 0;

    CCastTelCrownWizardDlg* m_pWizard = nullptr;
    int m_nBaseX = 6;
    int m_nBaseY = 13;
};

// Registers the panel of template 546 with the tool panels.
void RegisterTelCrownWizardPanel();

}   // namespace orvena::dialogs
