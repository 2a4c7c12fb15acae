/*
 * Builds the two groups of edits and ties each edit to a float member through its control id. The
 * helper creates and registers the edits first, then the constructor binds them, so the ids must
 * match in both places.
 */
#include "platform_qt/CClipMeshDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using orvena::ui::Ctl;

namespace {

// A group box of three labelled edits, registered under their control ids.
void AddVectorGroup(CClipMeshDlg& dlg, int row, const char* caption, const int (&ids)[3])
{
    // The group takes id 0, as nothing looks it up later. Position k picks both label and id: for
    // "Center", k = 1 puts "Y:" in grid row 1 and registers IDC_CENTER_Y.
    auto* group = static_cast<QGroupBox*>(dlg.AddControl({0, Ctl::Group, caption, row, 0}));
    auto* grid = new QGridLayout(group);
    const char* const labels[3] = {"X:", "Y:", "Z:"};
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[k]), group), k, 0);
        auto* edit = new QLineEdit(group);
        grid->addWidget(edit, k, 1);
        dlg.RegisterControl(ids[k], edit);
    }
}

}   // namespace

CClipMeshDlg::CClipMeshDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Clip Mesh"));
    AddVectorGroup(*this, 0, "Center", {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z});
    AddVectorGroup(*this, 1, "Normal", {IDC_NORMAL_X, IDC_NORMAL_Y, IDC_NORMAL_Z});
    AddOkCancel();
    BindFloat(IDC_CENTER_X, centerX);
    BindFloat(IDC_CENTER_Y, centerY);
    BindFloat(IDC_CENTER_Z, centerZ);
    BindFloat(IDC_NORMAL_X, normalX);
    BindFloat(IDC_NORMAL_Y, normalY);
    BindFloat(IDC_NORMAL_Z, normalZ);
}
