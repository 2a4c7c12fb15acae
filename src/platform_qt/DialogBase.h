#pragma once
// The dialog kit: the base of every dialog of the program. A dialog declares
// its controls by control id, type and text, binds its members to them, and
// overrides the handlers it needs:
//
//   class CKODDlg : public orvena::ui::DialogBase {
//   public:
//       explicit CKODDlg(QWidget* parent) : DialogBase(137, parent) {
//           setWindowTitle("Merge Objects");
//           AddControl({1015, Ctl::Check, "Keep old data"});
//           AddOkCancel();
//           BindCheck(1015, keepOldData);
//       }
//       int keepOldData = 0;
//   };
//   CKODDlg dlg(parent);
//   if (dlg.DoModal() == IDOK) ... dlg.keepOldData ...
//
// Data exchange runs into the controls when the dialog opens and back into
// the members on OK, in binding order. Numbers are shown and read under the
// program's numeric locale with the C library's sscanf rules; a number that
// does not parse or lies outside its range keeps the dialog open with the
// program's message and puts the focus on the field.
//
// Every control carries the object name "ctl_<id>" so that FindControl(id)
// (and tests) reach it by its control id.
//
// Modal dialogs run with DoModal; modeless ones with Create and end with
// DestroyWindow, which runs OnDestroy, hides the window and calls
// PostNcDestroy; dialogs that own themselves call deleteLater() there (never
// `delete this` inside an event handler). Tool dialogs dock at the top right
// (or bottom left) corner of a view in screen coordinates.

#include "platform/DialogModel.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace orvena::ui {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Messages of the data exchange (English; shown through the language
// catalogue, context "DialogBase").
constexpr const char* NotNumericMessage = orvena::platform::NotNumericMessage;
constexpr const char* RangeMessageFormat = orvena::platform::RangeMessageFormat;
// The two messages as shown, the bounds written in the program's numeric locale.
std::string NotNumericText();
std::string RangeText(double minimum, double maximum);

enum class Ctl {
    Static,         // QLabel
    Edit,           // QLineEdit
    ReadOnlyEdit,   // QLineEdit, read-only
    MultiLine,      // QPlainTextEdit, read-only
    Button,         // QPushButton
    DefButton,      // QPushButton, the default button
    Check,          // QCheckBox
    Check3,         // QCheckBox with the third, "highlighted" state
    Radio,          // QRadioButton
    Combo,          // QComboBox (drop-down list); text: items separated by '\n'
    List,           // QListWidget; text: items separated by '\n'
    Group,          // QGroupBox
    Slider,         // QSlider, horizontal; range minimum..maximum
    Spin,           // QSpinBox; range minimum..maximum
    Progress,       // QProgressBar; range minimum..maximum
};

struct ControlSpec {
    // In the dialog's grid: at (row, column); row -1 starts a new row below the last.
    ControlSpec(int id, Ctl type, std::string text = {}, int row = -1, int column = 0, int rowSpan = 1,
                int columnSpan = 1)
        : id(id), type(type), text(std::move(text)), row(row), column(column), rowSpan(rowSpan), columnSpan(columnSpan)
    {
    }
    // At a fixed client rectangle, outside the grid (controls that anchors move).
    ControlSpec(int id, Ctl type, std::string text, QRect rect) : id(id), type(type), text(std::move(text)), rect(rect)
    {
    }
    // Slider, Spin and Progress.
    ControlSpec& Range(int min, int max)
    {
        minimum = min;
        maximum = max;
        return *this;
    }

    int id = 0;   // control id; 0 for a control nobody addresses
    Ctl type = Ctl::Static;
    std::string text;
    int row = -1;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    int minimum = 0;
    int maximum = 100;
    QRect rect;
};

QString ToQString(const std::string& text);
std::string ToStd(const QString& text);
QString ControlName(int id);

class DialogBase : public QDialog {
    Q_OBJECT
public:
    explicit DialogBase(int templateId, QWidget* parent = nullptr);
    ~DialogBase() override;

    int TemplateId() const { return m_templateId; }

    // ---- controls ----
    QWidget* AddControl(const ControlSpec& spec);
    void AddControls(std::initializer_list<ControlSpec> specs);
    // OK (1) and Cancel (2), right-aligned in a row below the grid; OK is the default button.
    void AddOkCancel(const std::string& okText = "OK", const std::string& cancelText = "Cancel");
    // Makes a widget that the dialog built itself reachable by its control id.
    void RegisterControl(int id, QWidget* widget);
    QWidget* FindControl(int id) const;
    template <class W>
    W* Control(int id) const
    {
        return qobject_cast<W*>(FindControl(id));
    }
    QGridLayout* Grid();

    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void EnableControl(int id, bool enable);
    void ShowControl(int id, bool show);
    // 0 unchecked, 1 checked, 2 indeterminate.
    void SetCheck(int id, int state);
    int GetCheck(int id) const;

    // ---- data exchange ----
    void BindFloat(int id, float& member, const char* format = "%.6g");
    void BindFloat(int id, float& member, double minimum, double maximum, const char* format = "%.6g");
    void BindDouble(int id, double& member, const char* format = "%.15g");
    void BindDouble(int id, double& member, double minimum, double maximum, const char* format = "%.15g");
    void BindInt(int id, int& member);
    void BindInt(int id, int& member, int minimum, int maximum);
    void BindCheck(int id, int& member);   // 0, 1 or 2
    void BindBool(int id, bool& member);
    void BindText(int id, std::string& member);
    void BindComboIndex(int id, int& member);   // -1: nothing selected
    // A group of radio buttons: the member is the index of the checked one, -1 for none.
    void BindRadio(std::vector<int> ids, int& member);
    // false: members into the controls. true: controls into the members with
    // validation; false on the first field that fails (message shown, focus on it).
    bool UpdateData(bool saveAndValidate = true);

    // ---- commands ----
    // Runs when the user acts on the control: a button is clicked, a check box
    // or radio button toggled, a combo box or list selection or an edit's
    // text changes. OK (1) and Cancel (2) go to OnOK and OnCancel.
    void OnCommand(int id, std::function<void()> handler);

    // ---- lifetime ----
    // Before the window shows: members into the controls. Subclasses call the
    // base first.
    virtual bool OnInitDialog();
    // Validates and ends with IDOK; stays open when a field fails.
    virtual void OnOK();
    virtual void OnCancel();
    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // Creates the dialog modeless (OnInitDialog, then shown unless told not to).
    bool Create(bool show = true);
    // Modal: ends the modal loop with the result. Modeless: DestroyWindow.
    void EndDialog(int result);
    void DestroyWindow();
    bool IsDestroyed() const { return m_destroyed; }
    // The window goes away (modal: after the loop; modeless: DestroyWindow).
    virtual void OnDestroy() {}
    // After the window is gone; self-owning dialogs call deleteLater() here.
    virtual void PostNcDestroy() {}

    // ---- placement ----
    enum class Dock { None, TopRight, BottomLeft, TopLeft };
    // Keeps the dialog at a corner of the view, in screen coordinates: top
    // right puts its right edge on the view's right edge and its top one pixel
    // above the view's top; bottom left puts it `margin` pixels inside the
    // view's bottom-left corner; top left puts its top-left corner on the
    // view's.
    void DockTo(QWidget* view, Dock dock = Dock::TopRight, int margin = 0);
    void Redock();
    QWidget* DockView() const { return m_dockView; }
    // How far, in the view's pixels from its left edge, the shown dialogs
    // docked at the view's bottom left reach over the band of rows `top` to
    // `bottom` (view coordinates, top down), `clearance` pixels added; 0
    // when none reaches over it.
    static int BottomLeftCover(const QWidget* view, int top, int bottom, int clearance);
    // The rectangle, in the view's coordinates (top down), around the shown
    // dialogs docked at the view's bottom left; empty when there is none.
    static QRect BottomLeftPanels(const QWidget* view);
    // The frames, in the view's coordinates (top down) and clipped to it, of
    // the shown dialogs that lie over the view, docked or not.
    static std::vector<QRect> PanelsOver(const QWidget* view);
    // Owned by the main window, kept on top of it, with a small title bar.
    void MakeToolWindow();

    // The main window and the view that is active in it; the application
    // sets them at start-up. Null when there is none (tests, early start-up).
    static void SetMainWindow(QWidget* mainWindow);
    static QWidget* MainWindow();
    static void SetActiveViewLookup(std::function<QWidget*()> lookup);
    static QWidget* ActiveView();
    // At its natural size, moves the dialog so that its right edge lies
    // `rightInset` pixels left of the main window's right edge and its top
    // `above` pixels above the top of the view (the active view when none is
    // given); nothing without a main window or a view.
    void MoveToViewTopRight(QWidget* view = nullptr, int rightInset = 0, int above = 0);

    // A message box through the program's user-interface service.
    static void ShowMessage(const std::string& text);
    // Shows the message, then puts the focus on the field (its text selected).
    void FailField(int id, const std::string& message);

protected:
    void accept() override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class BindKind { Float, Double, Int, Check, Bool, Text, ComboIndex, Radio };
    struct Binding {
        int id = 0;
        BindKind kind = BindKind::Float;
        void* member = nullptr;
        bool hasRange = false;
        double minimum = 0.0;
        double maximum = 0.0;
        const char* format = "%.6g";
        std::vector<int> radioIds;
        QString shownText;   // what the control got, to keep untouched numbers exact
        double shownValue = 0.0;
    };
    void AddBinding(Binding b);
    bool SaveBinding(Binding& b);
    void ConnectCommand(int id, QWidget* widget);
    void Fire(int id);
    QVBoxLayout* MainLayout();

    int m_templateId;
    std::map<int, QPointer<QWidget>> m_controls;
    std::vector<Binding> m_bindings;
    std::map<int, std::vector<std::function<void()>>> m_commands;
    QVBoxLayout* m_mainLayout = nullptr;
    QGridLayout* m_grid = nullptr;
    int m_nextRow = 0;
    bool m_destroyed = false;
    bool m_modal = false;
    bool m_inExec = false;
    int m_pendingResult = 0;   // EndDialog before the modal loop started
    QPointer<QWidget> m_dockView;
    Dock m_dock = Dock::None;
    int m_dockMargin = 0;
};

}   // namespace orvena::ui
