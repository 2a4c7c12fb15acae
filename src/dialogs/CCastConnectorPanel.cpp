// The panel of the connector tool, template 602 "Connector": the area field
// between "Min. Area:" and "mm²", "Adjust" and "Finish" in one place (one of
// them shown), OK (default) and Cancel. The field reports its loss of focus
// to the tool, which reads it then; the wheel over the panel goes to the
// tool's view; Delete, I, X and Y pressed and X and Y released go to the tool
// and no further, so that X or Y held over the panel chooses the dimension
// the wheel steps.
#include "dialogs/CCastConnectorPanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "dialogs/CCastElementPanel.h"
#include "dialogs/CToolPanel.h"
#include "platform_qt/KeyState.h"
#include "restorations/cast/CCastConnectorDlg.h"

namespace orvena::dialogs {

namespace {

using Tool = CCastConnectorDlg;

constexpr const char* kContext = "CCastConnectorDlg";

QString ConnectorText(const char* english) { return QCoreApplication::translate(kContext, english); }

// The releases of X and Y, which the panel's key filter does not see.
class KeyReleaseForwarder final : public QObject {
public:
    explicit KeyReleaseForwarder(CToolPanel* panel) : QObject(panel), m_pPanel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && m_pPanel) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = orvena::platform::VirtualKeyFromQtKey(keyEvent->key());
            auto* tool = dynamic_cast<Tool*>(m_pPanel->Tool());
            if (!keyEvent->isAutoRepeat() && key != 0 && tool && tool->PreTranslateKeyUp(key))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<CToolPanel> m_pPanel;
};

}   // namespace

CToolPanel* BuildCastConnectorPanel()
{
    CToolPanel* p = BuildCastFieldPanel<Tool>(kContext, {{Tool::IdArea, "Min. Area:", "mm²"}});
    QGridLayout* grid = p->Grid();
    const int row = grid->rowCount();
    auto* adjust = new QPushButton(ConnectorText("Adjust"), p);
    adjust->setAutoDefault(false);
    grid->addWidget(adjust, row, 0, 1, 3);
    p->AddToolControl(Tool::IdAdjust, adjust);
    auto* finish = new QPushButton(ConnectorText("Finish"), p);
    finish->setAutoDefault(false);
    grid->addWidget(finish, row, 0, 1, 3);
    p->AddToolControl(Tool::IdFinish, finish);
    // The key filter watches the controls that exist when it is set: set it
    // again now that the buttons are there.
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    auto* releases = new KeyReleaseForwarder(p);
    p->installEventFilter(releases);
    for (QWidget* w : p->findChildren<QWidget*>())
        w->installEventFilter(releases);
    return p;
}

void RegisterCastConnectorPanel() { RegisterToolPanel(CCastConnectorDlg::TemplateId, BuildCastConnectorPanel); }

}   // namespace orvena::dialogs
