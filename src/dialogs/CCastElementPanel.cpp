/*
 * Builds a panel of labelled number fields with a closing row for OK and Cancel, and registers
 * each edit field and button with the panel under the caller's id. It sets no key filter: the
 * template overload in the header calls this function first and then installs one for its tool
 * type.
 */
#include "dialogs/CCastElementPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvena::dialogs {

CToolPanel* BuildCastFieldPanel(int templateId, const char* context, const char* caption,
                                const std::vector<CastPanelField>& fields, int okId, int cancelId)
{
    const auto text = [context](const char* english) { return QCoreApplication::translate(context, english); };
    auto* p = CToolPanel::Create(templateId, text(caption));
    QGridLayout* grid = p->Grid();
    int row = 0;
    for (const CastPanelField& f : fields) {
        grid->addWidget(new QLabel(text(f.label), p), row, 0);
        auto* edit = new QLineEdit(p);
        edit->setMaximumWidth(70);
        grid->addWidget(edit, row, 1);
        p->AddToolControl(f.id, edit);
        grid->addWidget(new QLabel(text(f.unit), p), row, 2);
        ++row;
    }
    auto* ok = new QPushButton(text("OK"), p);
    ok->setDefault(true);
    ok->setAutoDefault(false);
    // Here row equals the number of fields: two fields fill rows 0 and 1 and the buttons land in
    // row 2. The finish line panel relies on that when it moves them to row 6.
    grid->addWidget(ok, row, 0);
    p->AddToolControl(okId, ok);
    auto* cancel = new QPushButton(text("Cancel"), p);
    cancel->setAutoDefault(false);
    grid->addWidget(cancel, row, 1, 1, 2);
    p->AddToolControl(cancelId, cancel);
    InstallWheelToView(p);
    return p;
}

}   // namespace orvena::dialogs
