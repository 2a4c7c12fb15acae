#include "platform/ImageStackDialogs.h"

#include "platform/Services.h"

namespace {

template <class Dialog>
bool RunThroughModel(Dialog& dialog)
{
    orvena::platform::DialogModel model = dialog.MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    dialog.ReadModel(model);
    return true;
}

}   // namespace

orvena::platform::DialogModel CBuild2DPointCloudDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_THRESHOLD, "Threshold:", m_fThreshold);
    return model;
}

void CBuild2DPointCloudDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fThreshold = static_cast<float>(model.GetFloat(IDC_THRESHOLD));
}

bool CBuild2DPointCloudDlg::DoModal() { return RunThroughModel(*this); }

orvena::platform::DialogModel CImageParamsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_PIXEL_SIZE, "Pixelsize:", m_fPixelSize);
    model.AddFloat(IDC_SLICE_DISTANCE, "Slicedistance:", m_fSliceDistance);
    return model;
}

void CImageParamsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fPixelSize = static_cast<float>(model.GetFloat(IDC_PIXEL_SIZE));
    m_fSliceDistance = static_cast<float>(model.GetFloat(IDC_SLICE_DISTANCE));
}

bool CImageParamsDlg::DoModal() { return RunThroughModel(*this); }

orvena::platform::DialogModel CResizeVoxelModelDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_X_RESOLUTION, "X-Resolution:", m_nXResolution, MinResolution, MaxResolution);
    model.AddInt(IDC_Y_RESOLUTION, "Y-Resolution:", m_nYResolution, MinResolution, MaxResolution);
    model.AddInt(IDC_Z_RESOLUTION, "Z-Resolution:", m_nZResolution, MinResolution, MaxResolution);
    return model;
}

void CResizeVoxelModelDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nXResolution = model.GetInt(IDC_X_RESOLUTION);
    m_nYResolution = model.GetInt(IDC_Y_RESOLUTION);
    m_nZResolution = model.GetInt(IDC_Z_RESOLUTION);
}

bool CResizeVoxelModelDlg::DoModal() { return RunThroughModel(*this); }

CORVAFileTypesDlg::CORVAFileTypesDlg(const std::vector<std::string>* texts, std::vector<int>* flags)
    : m_pTexts(texts), m_pFlags(flags)
{
}

orvena::platform::DialogModel CORVAFileTypesDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    std::vector<std::string> texts = m_pTexts ? *m_pTexts : std::vector<std::string>{};
    const size_t n = texts.size();
    orvena::platform::DialogField& list = model.AddChoice(IDC_LIST, "", std::move(texts), -1);
    list.text.assign(n, '0');
    return model;
}

void CORVAFileTypesDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    if (!m_pFlags)
        return;
    const std::string& chosen = model.GetText(IDC_LIST);
    for (size_t i = 0; i < chosen.size() && i < m_pFlags->size(); ++i)
        if (chosen[i] == '1')
            (*m_pFlags)[i] = 1;
}

bool CORVAFileTypesDlg::DoModal() { return RunThroughModel(*this); }
