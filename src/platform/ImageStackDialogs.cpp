/*
 * Runs the image stack dialogs, whose objects hold their own parameters. DoModal has MakeModel
 * copy the members into a fresh model, passes it to the UI and, after OK, lets ReadModel copy the
 * values back. The caller therefore presets the members before DoModal and reads them after it
 * returns true. The two mesh dialogs and the 3D point cloud dialog share one list of image entries
 * for their From and To choices.
 */
#include "platform/ImageStackDialogs.h"

#include "platform/Services.h"

namespace {

// Needs only a MakeModel and a ReadModel with matching control ids, so the dialogs require no
// common base class.
template <class Dialog>
bool RunThroughModel(Dialog& dialog)
{
    orvena::platform::DialogModel model = dialog.MakeModel();
    // On Cancel the edited model is dropped before ReadModel, so the dialog's members keep their
    // presets.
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
    // The field is a double in the model and a float in the dialog, hence the narrowing.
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
    // The limits are attached to the fields and not applied to the presets, so a member outside
    // them is stored as it is and would be reported by FirstOutOfRange.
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

// Labels count from 1 while choice indexes count from 0: for a count of 3, index 0 is "Image 1 of
// 3" and index 2 is "Image 3 of 3". A count of 0 or less gives an empty list.
std::vector<std::string> CBuild3DMeshNewDlg::ImageEntries(int count)
{
    std::vector<std::string> entries;
    for (int k = 1; k <= count; ++k)
        entries.push_back("Image " + std::to_string(k) + " of " + std::to_string(count));
    return entries;
}

orvena::platform::DialogModel CBuild3DMeshNewDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    const std::vector<std::string> entries = ImageEntries(m_nNumImages);
    model.AddChoice(IDC_FROM, "From:", entries, 0);
    // Preselects the last image, so the dialog opens on the whole stack whatever the first and
    // last image members held before. With 5 images the index is 4; with none it is -1, which
    // selects nothing.
    model.AddChoice(IDC_TO, "To:", entries, m_nNumImages - 1);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddFloat(IDC_THRESHOLD, "Threshold:", m_fThreshold);
    model.AddBool(IDC_CLOSED_XY, "Closed in XY:", m_nClosedXY != 0);
    model.AddBool(IDC_CLOSED_Z, "Closed in Z:", m_nClosedZ != 0);
    model.AddInt(IDC_SKIP_XY, "Skipping XY:", m_nSkipXY);
    model.AddInt(IDC_SKIP_Z, "Skipping Z:", m_nSkipZ);
    model.AddInt(IDC_BLOCK_SIZE, "Size of Block:", m_nBlockSize);
    model.AddInt(IDC_BUFFER_SIZE, "Size of Buffer:", m_nBufferSize);
    // This and the next check box carry the same caption, so only their control ids tell them
    // apart.
    model.AddBool(IDC_REDUCTION, "Enabled:", m_nReduction != 0);
    model.AddBool(IDC_SEQUENTIAL, "Enabled:", m_nSequential != 0);
    model.AddText(IDC_FILE_NAME, "Filename:", m_strFileName);
    model.AddFloat(IDC_TOLERANCE, "Tolerance:", m_fTolerance);
    model.AddFloat(IDC_MAX_SIDE_LENGTH, "Max. Sidelength:", m_fMaxSideLength);
    model.AddFloat(IDC_TRIANGLE_QUALITY, "Triangle Quality:", m_fTriangleQuality);
    // The text of this field is not a caption but the starting folder; ReadModel does not take it
    // back.
    model.AddText(IDC_BROWSE, "Browse", m_strInitialFolder);
    return model;
}

void CBuild3DMeshNewDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Zero-based indexes into the entries: choosing "Image 2 of 5" stores 1. Nothing here orders
    // the two, so the first may be larger than the last.
    m_nFirstImage = model.Field(IDC_FROM).choice;
    m_nLastImage = model.Field(IDC_TO).choice;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_fThreshold = static_cast<float>(model.GetFloat(IDC_THRESHOLD));
    m_nClosedXY = model.GetBool(IDC_CLOSED_XY) ? 1 : 0;
    m_nClosedZ = model.GetBool(IDC_CLOSED_Z) ? 1 : 0;
    m_nSkipXY = model.GetInt(IDC_SKIP_XY);
    m_nSkipZ = model.GetInt(IDC_SKIP_Z);
    m_nBlockSize = model.GetInt(IDC_BLOCK_SIZE);
    m_nBufferSize = model.GetInt(IDC_BUFFER_SIZE);
    m_nReduction = model.GetBool(IDC_REDUCTION) ? 1 : 0;
    m_nSequential = model.GetBool(IDC_SEQUENTIAL) ? 1 : 0;
    m_strFileName = model.GetText(IDC_FILE_NAME);
    m_fTolerance = static_cast<float>(model.GetFloat(IDC_TOLERANCE));
    m_fMaxSideLength = static_cast<float>(model.GetFloat(IDC_MAX_SIDE_LENGTH));
    m_fTriangleQuality = static_cast<float>(model.GetFloat(IDC_TRIANGLE_QUALITY));
}

bool CBuild3DMeshNewDlg::DoModal() { return RunThroughModel(*this); }

orvena::platform::DialogModel CBuild3DMeshDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    // Reuses the labels of the other mesh dialog, so both number their images alike.
    const std::vector<std::string> entries = CBuild3DMeshNewDlg::ImageEntries(m_nNumImages);
    model.AddChoice(IDC_FROM, "From:", entries, 0);
    model.AddChoice(IDC_TO, "To:", entries, m_nNumImages - 1);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    // Unlike the other mesh dialog, this one bounds its numbers. The limits themselves are
    // accepted, so 0.25 passes and 0.3 is out of range.
    model.AddFloat(IDC_TRIANGLE_QUALITY, "Triangle Quality:", m_fTriangleQuality, 0.0, 0.25);
    model.AddFloat(IDC_FEATURE_ANGLE, "Feature Angle:", m_fFeatureAngle, 0.0, 180.0);
    model.AddFloat(IDC_TOLERANCE, "Tolerance:", m_fTolerance, 0.0, 100000.0);
    // The lower bound of 1 rules out an empty or negative block size.
    model.AddInt(IDC_BLOCK_SIZE, "Size of Block:", m_nBlockSize, 1, 1000000);
    model.AddBool(IDC_REDUCTION, "Enabled::", m_nReduction != 0);
    // Left without a range, so FirstOutOfRange never reports the threshold.
    model.AddFloat(IDC_THRESHOLD, "Threshold:", m_fThreshold);
    return model;
}

void CBuild3DMeshDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nFirstImage = model.Field(IDC_FROM).choice;
    m_nLastImage = model.Field(IDC_TO).choice;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_fTriangleQuality = static_cast<float>(model.GetFloat(IDC_TRIANGLE_QUALITY));
    m_fFeatureAngle = static_cast<float>(model.GetFloat(IDC_FEATURE_ANGLE));
    m_fTolerance = static_cast<float>(model.GetFloat(IDC_TOLERANCE));
    m_nBlockSize = model.GetInt(IDC_BLOCK_SIZE);
    m_nReduction = model.GetBool(IDC_REDUCTION) ? 1 : 0;
    m_fThreshold = static_cast<float>(model.GetFloat(IDC_THRESHOLD));
}

bool CBuild3DMeshDlg::DoModal() { return RunThroughModel(*this); }

orvena::platform::DialogModel CBuild3DPointCloudDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    const std::vector<std::string> entries = CBuild3DMeshNewDlg::ImageEntries(m_nNumImages);
    model.AddChoice(IDC_FROM, "From:", entries, 0);
    model.AddChoice(IDC_TO, "To:", entries, m_nNumImages - 1);
    // The threshold is unsigned, and AddWhole caps it at INT_MAX so that it cannot turn negative
    // in the int field.
    model.AddWhole(IDC_THRESHOLD, "Threshold:", m_nThreshold);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CBuild3DPointCloudDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nFirstImage = model.Field(IDC_FROM).choice;
    m_nLastImage = model.Field(IDC_TO).choice;
    const int threshold = model.GetInt(IDC_THRESHOLD);
    // Negative values must be caught before the cast, because -5 would otherwise wrap to
    // 4294967291; here it becomes 0.
    m_nThreshold = threshold > 0 ? static_cast<uint32_t>(threshold) : 0u;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CBuild3DPointCloudDlg::DoModal() { return RunThroughModel(*this); }

// Keeps the two pointers without copying the vectors, so both must outlive the dialog's use. The
// texts are only read; the flags receive the result.
CORVAFileTypesDlg::CORVAFileTypesDlg(const std::vector<std::string>* texts, std::vector<int>* flags)
    : m_pTexts(texts), m_pFlags(flags)
{
}

orvena::platform::DialogModel CORVAFileTypesDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    // Works on a copy, because the list is moved into the model below while the caller's texts
    // must stay intact. A null pointer gives an empty list.
    std::vector<std::string> texts = m_pTexts ? *m_pTexts : std::vector<std::string>{};
    // Taken before the move, after which the size of texts can no longer be relied on.
    const size_t n = texts.size();
    orvena::platform::DialogField& list = model.AddChoice(IDC_LIST, "", std::move(texts), -1);
    // A choice field holds a single index, so the multiple selection travels in its text, one
    // character per entry and '0' for not chosen. Three texts start as "000", and the index stays
    // at -1.
    list.text.assign(n, '0');
    return model;
}

// Only sets flags and never clears them, so a flag that was already 1 stays 1 even if its entry
// comes back as '0'. For example, "101" on flags 0, 1, 0 gives 1, 1, 1.
void CORVAFileTypesDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Without a flag vector the selection is dropped, yet DoModal still returns true after OK.
    if (!m_pFlags)
        return;
    const std::string& chosen = model.GetText(IDC_LIST);
    // Stops at the shorter of the two, so neither a long answer nor a short flag vector is indexed
    // past its end.
    for (size_t i = 0; i < chosen.size() && i < m_pFlags->size(); ++i)
        if (chosen[i] == '1')
            (*m_pFlags)[i] = 1;
}

bool CORVAFileTypesDlg::DoModal() { return RunThroughModel(*this); }

orvena::platform::DialogModel CCTGoSliceDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_NUMBER, "Number:", m_nNumber);
    model.AddText(IDC_TEXT, "", m_strText);
    return model;
}

// Takes back the number alone; the text goes into the model for display, and a change to it is
// ignored.
void CCTGoSliceDlg::ReadModel(const orvena::platform::DialogModel& model) { m_nNumber = model.GetInt(IDC_NUMBER); }

bool CCTGoSliceDlg::DoModal() { return RunThroughModel(*this); }
