/*
 * These modal Qt forms collect the settings for image stack work: point clouds, meshes, voxel
 * sizes, file types and a slice number. The constructors lay out the controls and bind most of
 * them to public members; the forms with an image range, a list or dependent controls also
 * override OnInitDialog() and OnOK(). RegisterImageStackForms() connects each form to its
 * template, copying the model into the members before DoModal() and the results back after OK. The
 * range forms need numImages set before they are run, since their combos are filled from it.
 */
#include "dialogs/CImageStackForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>

#include <filesystem>

#include "core/NumericLocale.h"
#include "platform/DialogModel.h"
#include "platform/ImageStackDialogs.h"
#include "platform/Services.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::ControlSpec;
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
    // The percentage is bound without limits, so the form itself names no 0 to 100 range.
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
    // All three axes share the limits from CResizeVoxelModelDlg, so a change of those constants
    // moves the range of each edit alike.
    BindInt(D::IDC_X_RESOLUTION, xResolution, D::MinResolution, D::MaxResolution);
    BindInt(D::IDC_Y_RESOLUTION, yResolution, D::MinResolution, D::MaxResolution);
    BindInt(D::IDC_Z_RESOLUTION, zResolution, D::MinResolution, D::MaxResolution);
}

namespace {

// Fills the range combos with one entry per image, "From:" at the first and
// "To:" at the last.
void FillRangeCombos(QComboBox* from, QComboBox* to, int count)
{
    // Either combo may be null and is then skipped. Old entries are cleared first, so a second
    // fill doesn't double the list. No selection is made here; that comes from firstImage and
    // lastImage, which the callers set right afterwards.
    for (QComboBox* combo : {from, to})
        if (combo) {
            combo->clear();
            for (const std::string& entry : CBuild3DMeshNewDlg::ImageEntries(count))
                combo->addItem(QString::fromStdString(entry));
        }
}

// The refusal of a range: the message, then both combos back to the whole stack.
void RefuseRange(QComboBox* from, QComboBox* to)
{
    // The message comes first, so the user still sees the refused range behind it; the reset
    // follows once it has been dismissed.
    orvena::platform::Ui().Message(CBuild3DMeshNewDlg::InvalidSelectionMessage);
    if (from)
        from->setCurrentIndex(0);
    // An empty combo gives -1 here, which Qt takes as no selection.
    if (to)
        to->setCurrentIndex(to->count() - 1);
}

}   // namespace

// The form for a mesh with optional reduction. The reduction check box switches five inputs on and
// off, and the triangle quality can be set by text or by slider, each updating the other. The
// slider has no binding of its own: the edit's value is the one that ends up in triangleQuality.
CBuild3DMeshForm::CBuild3DMeshForm(QWidget* parent) : DialogBase(CBuild3DMeshDlg::IDD, parent)
{
    using D = CBuild3DMeshDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "From:", 0, 0},
        {D::IDC_FROM, Ctl::Combo, "", 0, 1},
        {0, Ctl::Static, "To:", 0, 2},
        {D::IDC_TO, Ctl::Combo, "", 0, 3},
        {0, Ctl::Static, "Threshold:", 1, 0},
        {D::IDC_THRESHOLD, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "%", 1, 2},
        {0, Ctl::Static, "Enabled::", 2, 0},
        {D::IDC_REDUCTION, Ctl::Check, "", 2, 1},
        {0, Ctl::Static, "Triangle Quality:", 3, 0},
        {D::IDC_TRIANGLE_QUALITY, Ctl::Edit, "", 3, 1},
        ControlSpec(D::IDC_QUALITY_SLIDER, Ctl::Slider, "", 3, 2, 1, 2).Range(0, 250),
        {0, Ctl::Static, "Feature Angle:", 4, 0},
        {D::IDC_FEATURE_ANGLE, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, "degrees", 4, 2},
        {0, Ctl::Static, "Tolerance:", 5, 0},
        {D::IDC_TOLERANCE, Ctl::Edit, "", 5, 1},
        {0, Ctl::Static, "mm", 5, 2},
        {0, Ctl::Static, "Size of Block:", 6, 0},
        {D::IDC_BLOCK_SIZE, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "Triangles", 6, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 7, 0, 1, 2},
    });
    AddOkCancel();
    BindComboIndex(D::IDC_FROM, firstImage);
    BindComboIndex(D::IDC_TO, lastImage);
    BindCheck(D::IDC_KEEP_OLD_DATA, keepOldData);
    // The upper limit matches the slider's end: the slider counts thousandths from 0 to 250, which
    // is 0.000 to 0.250 in the edit.
    BindFloat(D::IDC_TRIANGLE_QUALITY, triangleQuality, 0.0, 0.25);
    BindFloat(D::IDC_FEATURE_ANGLE, featureAngle, 0.0, 180.0);
    BindFloat(D::IDC_TOLERANCE, tolerance, 0.0, 100000.0);
    BindInt(D::IDC_BLOCK_SIZE, blockSize, 1, 1000000);
    BindCheck(D::IDC_REDUCTION, reduction);
    BindFloat(D::IDC_THRESHOLD, threshold);
    OnCommand(D::IDC_REDUCTION, [this] { OnReduction(); });
    // Slider to edit: position 125 is written as 0.125, with three decimals so that every slider
    // step has its own text. The format goes through NumericLocale, as does the parsing in the
    // other direction.
    OnCommand(D::IDC_QUALITY_SLIDER, [this] {
        auto* slider = Control<QSlider>(CBuild3DMeshDlg::IDC_QUALITY_SLIDER);
        auto* edit = Control<QLineEdit>(CBuild3DMeshDlg::IDC_TRIANGLE_QUALITY);
        if (!slider || !edit)
            return;
        edit->setText(QString::fromStdString(NumericLocale::Format("%.3f", slider->value() * 0.001)));
    });
    // Edit to slider, run when editing ends and not at each keystroke, so a half typed number
    // doesn't move the slider.
    if (auto* edit = Control<QLineEdit>(D::IDC_TRIANGLE_QUALITY))
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            auto* slider = Control<QSlider>(CBuild3DMeshDlg::IDC_QUALITY_SLIDER);
            auto* field = Control<QLineEdit>(CBuild3DMeshDlg::IDC_TRIANGLE_QUALITY);
            double value = 0.0;
            // A text that is no number leaves the slider where it is. The cast cuts anything past
            // the third decimal, so 0.1258 moves the slider to 125.
            if (slider && field && NumericLocale::ParseDouble(field->text().toStdString(), value))
                slider->setValue(static_cast<int>(value * 1000.0));
        });
}

// Prepares the form in a fixed order: combos, bound indices, base class, then the parts that
// depend on filled controls.
bool CBuild3DMeshForm::OnInitDialog()
{
    using D = CBuild3DMeshDlg;
    // The entries must exist before the base class runs, or the bound indices would have nothing
    // to select.
    FillRangeCombos(Control<QComboBox>(D::IDC_FROM), Control<QComboBox>(D::IDC_TO), numImages);
    // The form opens on the whole stack each time: with 40 images the indices are 0 and 39. Values
    // set in these two members before DoModal() are overwritten here.
    firstImage = 0;
    lastImage = numImages - 1;
    DialogBase::OnInitDialog();
    if (auto* slider = Control<QSlider>(D::IDC_QUALITY_SLIDER)) {
        // With the slider's signals blocked, setting its start position can't run the slider
        // command and rewrite the edit. Without this, a quality of 0.1258 would be replaced by the
        // rounded text 0.125 before the user has touched anything.
        const QSignalBlocker block(slider);
        slider->setValue(static_cast<int>(triangleQuality * 1000.0f));
    }
    // This reads the check box, so it has to follow the base class call that brings the bound
    // values into the controls.
    OnReduction();
    return true;
}

// Enables the reduction inputs to match the check box. It runs once at the start and again at each
// click on the box; a missing check box counts as off.
void CBuild3DMeshForm::OnReduction()
{
    using D = CBuild3DMeshDlg;
    auto* check = Control<QCheckBox>(D::IDC_REDUCTION);
    const bool on = check && check->isChecked();
    for (int id :
         {D::IDC_TOLERANCE, D::IDC_FEATURE_ANGLE, D::IDC_BLOCK_SIZE, D::IDC_TRIANGLE_QUALITY, D::IDC_QUALITY_SLIDER})
        EnableControl(id, on);
}

// Accepts the form only if "To:" lies after "From:". The test uses the combos' current selections
// and comes before DialogBase::OnOK(), so a refused range doesn't confirm the dialog.
void CBuild3DMeshForm::OnOK()
{
    auto* from = Control<QComboBox>(CBuild3DMeshDlg::IDC_FROM);
    auto* to = Control<QComboBox>(CBuild3DMeshDlg::IDC_TO);
    // The difference must be above zero, so a mesh needs at least two images: 3 to 4 passes, while
    // 3 to 3 and 4 to 3 are refused. A missing combo counts as index 0.
    if ((to ? to->currentIndex() : 0) - (from ? from->currentIndex() : 0) > 0) {
        DialogBase::OnOK();
        return;
    }
    RefuseRange(from, to);
}

// The form for a point cloud from a range of images. It shares the range combos and their refusal
// with the mesh forms, but accepts a single image.
CBuild3DPointCloudForm::CBuild3DPointCloudForm(QWidget* parent) : DialogBase(CBuild3DPointCloudDlg::IDD, parent)
{
    using D = CBuild3DPointCloudDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "From:", 0, 0},
        {D::IDC_FROM, Ctl::Combo, "", 0, 1},
        {0, Ctl::Static, "To:", 0, 2},
        {D::IDC_TO, Ctl::Combo, "", 0, 3},
        {0, Ctl::Static, "Threshold:", 1, 0},
        {D::IDC_THRESHOLD, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "%", 1, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 2},
    });
    AddOkCancel();
    BindComboIndex(D::IDC_FROM, firstImage);
    BindComboIndex(D::IDC_TO, lastImage);
    // The threshold is a whole number in this form, while the other forms with a threshold bind a
    // float. The upper bound is the largest 32-bit int, so in effect only negative values are
    // excluded.
    BindInt(D::IDC_THRESHOLD, threshold, 0, 2147483647);
    BindCheck(D::IDC_KEEP_OLD_DATA, keepOldData);
}

// Fills the combos and sets the indices before the base class call, for the same reason as in the
// mesh form. No control depends on another here, so nothing is left to do after it.
bool CBuild3DPointCloudForm::OnInitDialog()
{
    FillRangeCombos(Control<QComboBox>(CBuild3DPointCloudDlg::IDC_FROM),
                    Control<QComboBox>(CBuild3DPointCloudDlg::IDC_TO), numImages);
    firstImage = 0;
    lastImage = numImages - 1;
    return DialogBase::OnInitDialog();
}

void CBuild3DPointCloudForm::OnOK()
{
    auto* from = Control<QComboBox>(CBuild3DPointCloudDlg::IDC_FROM);
    auto* to = Control<QComboBox>(CBuild3DPointCloudDlg::IDC_TO);
    // Equal indices pass, unlike in the two mesh forms: 3 to 3 takes one image, and 4 to 3 is
    // refused.
    if ((to ? to->currentIndex() : 0) >= (from ? from->currentIndex() : 0)) {
        DialogBase::OnOK();
        return;
    }
    RefuseRange(from, to);
}

// The form for a mesh with either reduction or sequential output to a file. The two boxes labelled
// "Enabled:" belong to these two groups, the upper one to reduction and the lower one to
// sequential output. Both may be off, but turning one on turns the other off.
CBuild3DMeshNewForm::CBuild3DMeshNewForm(QWidget* parent) : DialogBase(CBuild3DMeshNewDlg::IDD, parent)
{
    using D = CBuild3DMeshNewDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "From:", 0, 0},
        {D::IDC_FROM, Ctl::Combo, "", 0, 1},
        {0, Ctl::Static, "To:", 0, 2},
        {D::IDC_TO, Ctl::Combo, "", 0, 3},
        {0, Ctl::Static, "Threshold:", 1, 0},
        {D::IDC_THRESHOLD, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "%", 1, 2},
        {0, Ctl::Static, "Closed in XY:", 2, 0},
        {D::IDC_CLOSED_XY, Ctl::Check, "", 2, 1},
        {0, Ctl::Static, "Closed in Z:", 2, 2},
        {D::IDC_CLOSED_Z, Ctl::Check, "", 2, 3},
        {0, Ctl::Static, "Skipping XY:", 3, 0},
        {D::IDC_SKIP_XY, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "Pixel", 3, 2},
        {0, Ctl::Static, "Skipping Z:", 4, 0},
        {D::IDC_SKIP_Z, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, "Pixel", 4, 2},
        {0, Ctl::Static, "Enabled:", 5, 0},
        {D::IDC_REDUCTION, Ctl::Check, "", 5, 1},
        {0, Ctl::Static, "Tolerance:", 6, 0},
        {D::IDC_TOLERANCE, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "mm", 6, 2},
        {0, Ctl::Static, "Max. Sidelength:", 7, 0},
        {D::IDC_MAX_SIDE_LENGTH, Ctl::Edit, "", 7, 1},
        {0, Ctl::Static, "mm", 7, 2},
        {0, Ctl::Static, "Triangle Quality:", 8, 0},
        {D::IDC_TRIANGLE_QUALITY, Ctl::Edit, "", 8, 1},
        {0, Ctl::Static, "Size of Block:", 9, 0},
        {D::IDC_BLOCK_SIZE, Ctl::Edit, "", 9, 1},
        {0, Ctl::Static, "Triangles", 9, 2},
        {0, Ctl::Static, "Enabled:", 10, 0},
        {D::IDC_SEQUENTIAL, Ctl::Check, "", 10, 1},
        {0, Ctl::Static, "Filename:", 11, 0},
        {D::IDC_FILE_NAME, Ctl::Edit, "", 11, 1, 1, 2},
        {D::IDC_BROWSE, Ctl::Button, "Browse", 11, 3},
        {0, Ctl::Static, "Size of Buffer:", 12, 0},
        {D::IDC_BUFFER_SIZE, Ctl::Edit, "", 12, 1},
        {0, Ctl::Static, "Triangles", 12, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 13, 0, 1, 2},
    });
    AddOkCancel();
    BindComboIndex(D::IDC_FROM, firstImage);
    BindComboIndex(D::IDC_TO, lastImage);
    BindCheck(D::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(D::IDC_THRESHOLD, threshold);
    BindCheck(D::IDC_CLOSED_XY, closedXY);
    BindCheck(D::IDC_CLOSED_Z, closedZ);
    // The numbers in this form are bound without limits, while CBuild3DMeshForm gives a range for
    // its block size, tolerance and triangle quality.
    BindInt(D::IDC_SKIP_XY, skipXY);
    BindInt(D::IDC_SKIP_Z, skipZ);
    BindInt(D::IDC_BLOCK_SIZE, blockSize);
    BindInt(D::IDC_BUFFER_SIZE, bufferSize);
    BindCheck(D::IDC_REDUCTION, reduction);
    BindCheck(D::IDC_SEQUENTIAL, sequential);
    BindText(D::IDC_FILE_NAME, fileName);
    BindFloat(D::IDC_TOLERANCE, tolerance);
    BindFloat(D::IDC_MAX_SIDE_LENGTH, maxSideLength);
    BindFloat(D::IDC_TRIANGLE_QUALITY, triangleQuality);
    // Both boxes need their command: each handler enables its own group and clears the opposite
    // box.
    OnCommand(D::IDC_REDUCTION, [this] { OnReduction(); });
    OnCommand(D::IDC_SEQUENTIAL, [this] { OnSequential(); });
    OnCommand(D::IDC_BROWSE, [this] { OnBrowse(); });
}

// Sets the form up like CBuild3DMeshForm, then brings both optional groups in line with their
// check boxes.
bool CBuild3DMeshNewForm::OnInitDialog()
{
    using D = CBuild3DMeshNewDlg;
    FillRangeCombos(Control<QComboBox>(D::IDC_FROM), Control<QComboBox>(D::IDC_TO), numImages);
    firstImage = 0;
    lastImage = numImages - 1;
    DialogBase::OnInitDialog();
    // The order decides when both boxes arrive checked: OnReduction() runs first and clears the
    // sequential box, so reduction stays on. The call to OnSequential() then finds its box clear
    // and just keeps the file inputs disabled.
    OnReduction();
    OnSequential();
    return true;
}

// Enables the reduction inputs to match the box and, if it is on, releases the sequential group.
// Turning reduction off leaves the other box alone.
void CBuild3DMeshNewForm::OnReduction()
{
    using D = CBuild3DMeshNewDlg;
    auto* check = Control<QCheckBox>(D::IDC_REDUCTION);
    const bool on = check && check->isChecked();
    for (int id : {D::IDC_TRIANGLE_QUALITY, D::IDC_MAX_SIDE_LENGTH, D::IDC_TOLERANCE, D::IDC_BLOCK_SIZE})
        EnableControl(id, on);
    auto* other = Control<QCheckBox>(D::IDC_SEQUENTIAL);
    // The two handlers call each other, but the chain ends after one step: the other box is
    // cleared before its handler runs, so that handler finds itself off and doesn't call back.
    if (on && other && other->isChecked()) {
        other->setChecked(false);
        OnSequential();
    }
}

// The counterpart of OnReduction() for the file name, the browse button and the buffer size. The
// same rule holds: it clears the other box only when its own box is on.
void CBuild3DMeshNewForm::OnSequential()
{
    using D = CBuild3DMeshNewDlg;
    auto* check = Control<QCheckBox>(D::IDC_SEQUENTIAL);
    const bool on = check && check->isChecked();
    for (int id : {D::IDC_FILE_NAME, D::IDC_BROWSE, D::IDC_BUFFER_SIZE})
        EnableControl(id, on);
    auto* other = Control<QCheckBox>(D::IDC_REDUCTION);
    if (on && other && other->isChecked()) {
        // The box has to be cleared before OnReduction() is called; otherwise that handler would
        // see reduction still on and clear the sequential box the user has just checked.
        other->setChecked(false);
        OnReduction();
    }
}

// Lets the user pick the output file with the platform's save dialog. The result goes into the
// edit, not into fileName, so it takes the same way as a typed name and is dropped on Cancel.
void CBuild3DMeshNewForm::OnBrowse()
{
    auto* edit = Control<QLineEdit>(CBuild3DMeshNewDlg::IDC_FILE_NAME);
    if (!edit)
        return;
    orvena::platform::FileDialogRequest request;
    request.title = "Output File";
    request.filters = {{"STL-Files (*.stl)", "*.stl"}};
    request.defaultExtension = "stl";
    // The text now in the edit is offered as the name, so a name typed by hand and not yet
    // confirmed isn't lost when the dialog opens.
    request.fileName = edit->text().toStdString();   // the whole text, however long
    request.folder = std::filesystem::path(initialFolder);
    // The question about replacing an existing file is asked in the save dialog, when the file is
    // picked; a name typed straight into the edit doesn't pass through it.
    request.promptOverwrite = true;
    request.pathMustExist = true;
    std::filesystem::path chosen;
    // If the dialog is cancelled, the edit keeps its text.
    if (orvena::platform::Ui().SaveFile(request, chosen))
        edit->setText(QString::fromStdString(chosen.string()));
}

// Applies the same range rule as CBuild3DMeshForm: at least two images, with "To:" after "From:".
void CBuild3DMeshNewForm::OnOK()
{
    using D = CBuild3DMeshNewDlg;
    auto* from = Control<QComboBox>(D::IDC_FROM);
    auto* to = Control<QComboBox>(D::IDC_TO);
    const int first = from ? from->currentIndex() : 0;
    const int last = to ? to->currentIndex() : 0;
    if (last - first > 0) {
        DialogBase::OnOK();
        return;
    }
    RefuseRange(from, to);
}

// A list in which any number of file types can be marked. The list has no binding, so
// OnInitDialog() fills it from texts and OnOK() reads the marks into chosen.
CORVAFileTypesForm::CORVAFileTypesForm(QWidget* parent) : DialogBase(CORVAFileTypesDlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(CORVAFileTypesDlg::Title));
    AddControls({{CORVAFileTypesDlg::IDC_LIST, Ctl::List, "", 0, 0}});
    AddOkCancel();
    // In this mode each click toggles one row and leaves the others as they are, so several types
    // can be marked without holding a key.
    if (auto* list = Control<QListWidget>(CORVAFileTypesDlg::IDC_LIST))
        list->setSelectionMode(QAbstractItemView::MultiSelection);
}

// Row i shows texts[i]. OnOK() relies on this order to match the marks to the texts, so the list
// must not be sorted or filtered.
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

// Turns the selection into one flag per text. With three texts and the second one marked, chosen
// becomes 0, 1, 0.
void CORVAFileTypesForm::OnOK()
{
    // Sets every flag to 0 and fits the size to texts, so flags from an earlier run can't remain.
    // With nothing marked, the form still confirms, with all flags 0.
    chosen.assign(texts.size(), 0);
    // The loop stops at the shorter of the list and the flags, which keeps the index inside
    // chosen.
    if (auto* list = Control<QListWidget>(CORVAFileTypesDlg::IDC_LIST))
        for (int i = 0; i < list->count() && static_cast<size_t>(i) < chosen.size(); ++i)
            if (list->item(i)->isSelected())
                chosen[static_cast<size_t>(i)] = 1;
    DialogBase::OnOK();
}

// Asks for a slice number. The static text beside the edit has no wording in the layout; it is
// bound to text, so the caller supplies it at run time.
CCTGoSliceForm::CCTGoSliceForm(QWidget* parent) : DialogBase(CCTGoSliceDlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(CCTGoSliceDlg::Title));
    AddControls({
        {0, Ctl::Static, "Number:", 0, 0},
        {CCTGoSliceDlg::IDC_NUMBER, Ctl::Edit, "", 0, 1},
        {CCTGoSliceDlg::IDC_TEXT, Ctl::Static, "", 0, 2},
    });
    AddOkCancel();
    BindInt(CCTGoSliceDlg::IDC_NUMBER, number);
    BindText(CCTGoSliceDlg::IDC_TEXT, text);
}

// Installs one handler per template. Each builds its form on the stack for a single run and
// returns true only after OK; on any other result it returns before the first write, so the model
// keeps its old values.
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
        // The resolutions are loaded as they are in the model; the limits are given only in the
        // form's bindings.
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
    orvena::ui::RegisterDialog(CBuild3DMeshDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CBuild3DMeshDlg;
        CBuild3DMeshForm d(parent);
        // Only the number of choices is taken from the model. The form builds its own entry texts
        // from that count, and the choice set in the model isn't read, since the form starts with
        // the whole stack.
        d.numImages = static_cast<int>(m.Field(D::IDC_FROM).choices.size());
        d.keepOldData = m.GetBool(D::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.triangleQuality = static_cast<float>(m.GetFloat(D::IDC_TRIANGLE_QUALITY));
        d.featureAngle = static_cast<float>(m.GetFloat(D::IDC_FEATURE_ANGLE));
        d.tolerance = static_cast<float>(m.GetFloat(D::IDC_TOLERANCE));
        d.blockSize = m.GetInt(D::IDC_BLOCK_SIZE);
        d.reduction = m.GetBool(D::IDC_REDUCTION) ? 1 : 0;
        d.threshold = static_cast<float>(m.GetFloat(D::IDC_THRESHOLD));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        // The results are zero-based positions in the list of images: the first image is 0, and
        // the last of 40 is 39.
        m.Field(D::IDC_FROM).choice = d.firstImage;
        m.Field(D::IDC_TO).choice = d.lastImage;
        m.SetBool(D::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        // The reduction values are written back even when reduction is off, so a reader of the
        // model has to look at the IDC_REDUCTION flag first.
        m.SetFloat(D::IDC_TRIANGLE_QUALITY, d.triangleQuality);
        m.SetFloat(D::IDC_FEATURE_ANGLE, d.featureAngle);
        m.SetFloat(D::IDC_TOLERANCE, d.tolerance);
        m.SetInt(D::IDC_BLOCK_SIZE, d.blockSize);
        m.SetBool(D::IDC_REDUCTION, d.reduction != 0);
        m.SetFloat(D::IDC_THRESHOLD, d.threshold);
        return true;
    });
    orvena::ui::RegisterDialog(CBuild3DPointCloudDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CBuild3DPointCloudDlg;
        CBuild3DPointCloudForm d(parent);
        d.numImages = static_cast<int>(m.Field(D::IDC_FROM).choices.size());
        // Read and written as an int, to match the whole-number threshold of this form.
        d.threshold = m.GetInt(D::IDC_THRESHOLD);
        d.keepOldData = m.GetBool(D::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.Field(D::IDC_FROM).choice = d.firstImage;
        m.Field(D::IDC_TO).choice = d.lastImage;
        m.SetInt(D::IDC_THRESHOLD, d.threshold);
        m.SetBool(D::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
    orvena::ui::RegisterDialog(CBuild3DMeshNewDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CBuild3DMeshNewDlg;
        CBuild3DMeshNewForm d(parent);
        // As for the other range forms, this count has to be set before DoModal(), because
        // OnInitDialog() derives both the entries and the last index from it.
        d.numImages = static_cast<int>(m.Field(D::IDC_FROM).choices.size());
        d.keepOldData = m.GetBool(D::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.threshold = static_cast<float>(m.GetFloat(D::IDC_THRESHOLD));
        d.closedXY = m.GetBool(D::IDC_CLOSED_XY) ? 1 : 0;
        d.closedZ = m.GetBool(D::IDC_CLOSED_Z) ? 1 : 0;
        d.skipXY = m.GetInt(D::IDC_SKIP_XY);
        d.skipZ = m.GetInt(D::IDC_SKIP_Z);
        d.blockSize = m.GetInt(D::IDC_BLOCK_SIZE);
        d.bufferSize = m.GetInt(D::IDC_BUFFER_SIZE);
        d.reduction = m.GetBool(D::IDC_REDUCTION) ? 1 : 0;
        d.sequential = m.GetBool(D::IDC_SEQUENTIAL) ? 1 : 0;
        d.fileName = m.GetText(D::IDC_FILE_NAME);
        d.tolerance = static_cast<float>(m.GetFloat(D::IDC_TOLERANCE));
        d.maxSideLength = static_cast<float>(m.GetFloat(D::IDC_MAX_SIDE_LENGTH));
        d.triangleQuality = static_cast<float>(m.GetFloat(D::IDC_TRIANGLE_QUALITY));
        // The start folder for the save dialog travels in the text of the browse button's model
        // field. It is input only and isn't written back.
        d.initialFolder = m.Field(D::IDC_BROWSE).text;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.Field(D::IDC_FROM).choice = d.firstImage;
        m.Field(D::IDC_TO).choice = d.lastImage;
        m.SetBool(D::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(D::IDC_THRESHOLD, d.threshold);
        m.SetBool(D::IDC_CLOSED_XY, d.closedXY != 0);
        m.SetBool(D::IDC_CLOSED_Z, d.closedZ != 0);
        m.SetInt(D::IDC_SKIP_XY, d.skipXY);
        m.SetInt(D::IDC_SKIP_Z, d.skipZ);
        m.SetInt(D::IDC_BLOCK_SIZE, d.blockSize);
        m.SetInt(D::IDC_BUFFER_SIZE, d.bufferSize);
        // At most one of these two flags is set after OK, because the form's handlers keep the
        // boxes exclusive.
        m.SetBool(D::IDC_REDUCTION, d.reduction != 0);
        m.SetBool(D::IDC_SEQUENTIAL, d.sequential != 0);
        m.Field(D::IDC_FILE_NAME).text = d.fileName;
        m.SetFloat(D::IDC_TOLERANCE, d.tolerance);
        m.SetFloat(D::IDC_MAX_SIDE_LENGTH, d.maxSideLength);
        m.SetFloat(D::IDC_TRIANGLE_QUALITY, d.triangleQuality);
        return true;
    });
    orvena::ui::RegisterDialog(CORVAFileTypesDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CORVAFileTypesForm d(parent);
        // A reference into the model, so the assignment to list.text after OK changes the model's
        // own field.
        platform::DialogField& list = m.Field(CORVAFileTypesDlg::IDC_LIST);
        d.texts = list.choices;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        // The answer is a string with one character per file type, '1' for marked and '0' for not.
        // With three types and the second one marked it reads "010"; with none marked it is "000",
        // not empty.
        std::string chosen(d.texts.size(), '0');
        // Both lengths are checked, so a position without a flag stays '0'.
        for (size_t i = 0; i < d.chosen.size() && i < chosen.size(); ++i)
            if (d.chosen[i])
                chosen[i] = '1';
        list.text = chosen;
        return true;
    });
    orvena::ui::RegisterDialog(CCTGoSliceDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCTGoSliceForm d(parent);
        d.number = m.GetInt(CCTGoSliceDlg::IDC_NUMBER);
        d.text = m.GetText(CCTGoSliceDlg::IDC_TEXT);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        // Only the number goes back to the model; the text was there for display.
        m.SetInt(CCTGoSliceDlg::IDC_NUMBER, d.number);
        return true;
    });
}

}   // namespace orvena::dialogs
