#pragma once
// Template 642 of the tray wizard and its control model. The template lists
// every control of the nine step panels with its kind, English text and
// place in dialog units; the model keeps, by control id, what the wizard's
// layout changes at run time: whether a control is shown, its rectangle in
// client pixels and which control has the keyboard focus. Texts, enable and
// check states and list entries stay in the wizard's CToolWindow.
//
// The wizard owns one model; its window (the Qt panel, or nothing in tests)
// listens to it and follows every change. Rectangles come from dialog units
// by the dialog font's base units: the headless default is "MS Shell Dlg"
// 8 pt at 96 dpi (6 x 13 pixels); a panel sets the base units of its own font
// before the wizard initialises, so the saved rectangles are captured in the
// pixels the user sees.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

enum class KerbixControlKind {
    Label,
    Note,            // a label of several lines, wrapped at its width
    Rule,            // the grey horizontal line above the navigation buttons
    Edit,            // single line, automatic horizontal scrolling
    MultiLineEdit,   // vertical automatic scrolling
    Button,
    DefaultButton,
    IconButton,   // owner-drawn button with an icon beside its text (Back, Next)
    CheckBox,
    RadioButton,
    GroupBox,
    DropList,         // combo box of the drop-down-list style
    SortedDropList,   // the same, sorted
};

struct KerbixTemplateControl {
    int id = 0;   // 0: a control nobody addresses (the rule)
    KerbixControlKind kind = KerbixControlKind::Label;
    const char* text = "";
    // Dialog units; a drop-down list's height includes its open list.
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

namespace kerbix_template {

constexpr int Width = 142;
constexpr int Height = 307;
constexpr const char* Caption = "Step 1/1";
constexpr const char* FontName = "MS Shell Dlg";
constexpr int FontPoints = 8;
// Base units of "MS Shell Dlg" 8 pt at 96 dpi.
constexpr int DefaultBaseUnitX = 6;
constexpr int DefaultBaseUnitY = 13;

// Every control of template 642 in template order.
const std::vector<KerbixTemplateControl>& Controls();
// The control with this id; null for an id the template does not hold.
const KerbixTemplateControl* Find(int id);

// The controls whose rectangles the wizard captures once when it
// initialises, in the order of CKerbixWizardDlg::m_SavedRects.
constexpr std::array<int, 33> SavedRectangleIds = {1826, 1777, 1778, 1779, 1805, 1869, 1827, 1883, 1886,  1893, 130,
                                                   1903, 1887, 1891, 1892, 1774, 1775, 1776, 1800, 1829,  1870, 1871,
                                                   1872, 1873, 1874, 1875, 1876, 1877, 1878, 1879, 33722, 1880, 1939};
// The index of `id` in SavedRectangleIds; -1 when it is not one of them.
int SavedRectangleIndex(int id);

}   // namespace kerbix_template

// A rectangle of client pixels (left, top, right, bottom).
struct KerbixRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    KerbixRect Offset(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const KerbixRect&) const = default;
};

class CKerbixWizardControls {
public:
    // What a window does to follow the model.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnControlShown(int id, bool shown) = 0;
        virtual void OnControlMoved(int id, const KerbixRect& rect) = 0;
        virtual void OnFocusChanged(int id) = 0;
        // The control's look changed (the Next button's icons): repaint it now.
        virtual void OnControlRedraw(int id) = 0;
    };

    // Every control shown at its template place in the default base units.
    CKerbixWizardControls();

    // The dialog font's base units (pixels per 4 horizontal and 8 vertical
    // dialog units); every control goes back to its template place.
    void SetBaseUnits(int baseX, int baseY);
    int BaseUnitX() const { return m_nBaseX; }
    int BaseUnitY() const { return m_nBaseY; }
    // Dialog units to client pixels as Windows rounds them.
    KerbixRect ToPixels(int x, int y, int cx, int cy) const;
    // The client size of the panel in pixels.
    int ClientWidth() const;
    int ClientHeight() const;

    // Unknown ids are ignored (shown false, rectangle empty).
    bool Has(int id) const { return m_States.count(id) != 0; }
    void Show(int id, bool show);
    bool IsShown(int id) const;
    // Moves the control to a client rectangle (with repaint).
    void Move(int id, const KerbixRect& rect);
    KerbixRect GetRect(int id) const;
    // The rectangle of the template, in the current base units.
    KerbixRect GetTemplateRect(int id) const;
    void SetFocus(int id);
    // 0: no control has the focus.
    int GetFocus() const { return m_nFocus; }
    void Redraw(int id);

    // Null: nobody listens. Not owned.
    void SetListener(Listener* listener) { m_pListener = listener; }
    Listener* GetListener() const { return m_pListener; }

private:
    struct State {
        bool shown = true;
        KerbixRect rect;
    };
    int m_nBaseX = kerbix_template::DefaultBaseUnitX;
    int m_nBaseY = kerbix_template::DefaultBaseUnitY;
    std::map<int, State> m_States;
    int m_nFocus = 0;
    Listener* m_pListener = nullptr;
};
