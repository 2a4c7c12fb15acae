#include "dialogs/CImageStackForms.h"

#include <QListWidget>

#include "platform/DialogModel.h"
#include "platform/ImageStackDialogs.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

CBuild2DPointCloudForm::CBuild2DPointCloudForm(QWidget* parent) : DialogBase(CBuild2DPointCloudDlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(CBuild2DPointCloudDlg::Title));
    AddControls({
        {0, Ctl::Static, "Threshold:", 0, 0},
        {CBuild2DPointCloudDlg::IDC_THRESHOLD, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "%", 0, 2},
    });
    AddOkCancel();
    BindFloat(CBuild2DPointCloudDlg::IDC_THRESHOLD, threshold);
}

CImageParamsForm::CImageParamsForm(QWidget* parent) : DialogBase(CImageParamsDlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(CImageParamsDlg::Title));
    AddControls({
        {0, Ctl::Static, "Pixelsize:", 0, 0},
        {CImageParamsDlg::IDC_PIXEL_SIZE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {0, Ctl::Static, "Slicedistance:", 1, 0},
        {CImageParamsDlg::IDC_SLICE_DISTANCE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "mm", 1, 2},
    });
    AddOkCancel();
    BindFloat(CImageParamsDlg::IDC_PIXEL_SIZE, pixelSize);
    BindFloat(CImageParamsDlg::IDC_SLICE_DISTANCE, sliceDistance);
}

CResizeVoxelModelForm::CResizeVoxelModelForm(QWidget* parent) : DialogBase(CResizeVoxelModelDlg::IDD, parent)
{
    using D = CResizeVoxelModelDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "X-Resolution:", 0, 0},
        {D::IDC_X_RESOLUTION, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "pixel", 0, 2},
        {0, Ctl::Static, "Y-Resolution:", 1, 0},
        {D::IDC_Y_RESOLUTION, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "pixel", 1, 2},
        {0, Ctl::Static, "Z-Resolution:", 2, 0},
        {D::IDC_Z_RESOLUTION, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "pixel", 2, 2},
    });
    AddOkCancel();
    BindInt(D::IDC_X_RESOLUTION, xResolution, D::MinResolution, D::MaxResolution);
    BindInt(D::IDC_Y_RESOLUTION, yResolution, D::MinResolution, D::MaxResolution);
    BindInt(D::IDC_Z_RESOLUTION, zResolution, D::MinResolution, D::MaxResolution);
}

CORVAFileTypesForm::CORVAFileTypesForm(QWidget* parent) : DialogBase(CORVAFileTypesDlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(CORVAFileTypesDlg::Title));
    AddControls({{CORVAFileTypesDlg::IDC_LIST, Ctl::List, "", 0, 0}});
    AddOkCancel();
    if (auto* list = Control<QListWidget>(CORVAFileTypesDlg::IDC_LIST))
        list->setSelectionMode(QAbstractItemView::MultiSelection);
}

bool CORVAFileTypesForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (auto* list = Control<QListWidget>(CORVAFileTypesDlg::IDC_LIST)) {
        list->clear();
        for (const std::string& text : texts)
            list->addItem(QString::fromStdString(text));
    }
    return true;
}

void CORVAFileTypesForm::OnOK()
{
    chosen.assign(texts.size(), 0);
    if (auto* list = Control<QListWidget>(CORVAFileTypesDlg::IDC_LIST))
        for (int i = 0; i < list->count() && static_cast<size_t>(i) < chosen.size(); ++i)
            if (list->item(i)->isSelected())
                chosen[static_cast<size_t>(i)] = 1;
    DialogBase::OnOK();
}

void RegisterImageStackForms()
{
    orvena::ui::RegisterDialog(CBuild2DPointCloudDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CBuild2DPointCloudForm d(parent);
        d.threshold = static_cast<float>(m.GetFloat(CBuild2DPointCloudDlg::IDC_THRESHOLD));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(CBuild2DPointCloudDlg::IDC_THRESHOLD, d.threshold);
        return true;
    });
    orvena::ui::RegisterDialog(CImageParamsDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CImageParamsForm d(parent);
        d.pixelSize = static_cast<float>(m.GetFloat(CImageParamsDlg::IDC_PIXEL_SIZE));
        d.sliceDistance = static_cast<float>(m.GetFloat(CImageParamsDlg::IDC_SLICE_DISTANCE));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(CImageParamsDlg::IDC_PIXEL_SIZE, d.pixelSize);
        m.SetFloat(CImageParamsDlg::IDC_SLICE_DISTANCE, d.sliceDistance);
        return true;
    });
    orvena::ui::RegisterDialog(CResizeVoxelModelDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CResizeVoxelModelDlg;
        CResizeVoxelModelForm d(parent);
        d.xResolution = m.GetInt(D::IDC_X_RESOLUTION);
        d.yResolution = m.GetInt(D::IDC_Y_RESOLUTION);
        d.zResolution = m.GetInt(D::IDC_Z_RESOLUTION);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetInt(D::IDC_X_RESOLUTION, d.xResolution);
        m.SetInt(D::IDC_Y_RESOLUTION, d.yResolution);
        m.SetInt(D::IDC_Z_RESOLUTION, d.zResolution);
        return true;
    });
    orvena::ui::RegisterDialog(CORVAFileTypesDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CORVAFileTypesForm d(parent);
        platform::DialogField& list = m.Field(CORVAFileTypesDlg::IDC_LIST);
        d.texts = list.choices;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        std::string chosen(d.texts.size(), '0');
        for (size_t i = 0; i < d.chosen.size() && i < chosen.size(); ++i)
            if (d.chosen[i])
                chosen[i] = '1';
        list.text = chosen;
        return true;
    });
}

}   // namespace orvena::dialogs
