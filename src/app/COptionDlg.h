#pragma once
// The program options (template 131, caption "Options"): rendering switches,
// the order folder with an optional copy of the existing database, the import
// and export folders, the language, and the tray settings the user may change
// outside the wizard. OK stores the values in the application object and at
// once in the settings profile; Reset Dimensions writes the tray tools'
// defaults at once.

#include <string>

#include "core/CORVABase.h"
#include "platform_qt/DialogBase.h"

class CORVAQtApp;

class COptionDlg : public orvena::ui::DialogBase, public CORVABase {
    Q_OBJECT
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_REDUCE = 1096;
    static constexpr int IDC_INVERSE = 1099;
    static constexpr int IDC_REFLECTION = 1216;
    static constexpr int IDC_CURRENT_FOLDER = 1637;
    static constexpr int IDC_NEW_FOLDER = 1638;
    static constexpr int IDC_BROWSE_NEW_FOLDER = 1639;
    static constexpr int IDC_COPY_DATABASE = 1640;
    static constexpr int IDC_IMPORT_FOLDER = 1641;
    static constexpr int IDC_BROWSE_IMPORT = 1642;
    static constexpr int IDC_EXPORT_FOLDER = 1643;
    static constexpr int IDC_BROWSE_EXPORT = 1644;
    static constexpr int IDC_LANGUAGE = 1373;
    static constexpr int IDC_STORE_DIMENSIONS = 1005;
    static constexpr int IDC_RESET_DIMENSIONS = 1626;
    static constexpr int IDC_AUTOSAVE = 1007;
    static constexpr int IDC_TRANSITION = 1217;
    static constexpr int IDC_FOLD_DISTANCE = 1218;
    static constexpr int IDC_OUTER_BEADING = 1006;
    static constexpr int IDC_BEADING_THICKNESS = 1220;
    static constexpr int IDC_IMPORT_REDUCTION = 1219;

    // What OK accepts. Reflection is the specular share of the light (above
    // 1 every highlight is white). The border zone of the tray's transition
    // area divides distances, and the rim search never looks closer than
    // 0.05 mm, so the zone is at least that wide. The fold distance lies
    // beyond the fold point; the outer beading, when there is one, has a
    // thickness; the import reduction is a decimation tolerance. Lengths in
    // millimetres.
    static constexpr float ReflectionMin = 0.0f;
    static constexpr float ReflectionMax = 1.0f;
    static constexpr float TransitionMinMm = 0.05f;
    static constexpr float TransitionMaxMm = 10.0f;
    static constexpr float FoldDistanceMinMm = 0.0f;
    static constexpr float FoldDistanceMaxMm = 100.0f;
    static constexpr float BeadingMinMm = 0.0f;
    static constexpr float BeadingMaxMm = 10.0f;
    static constexpr float ImportReductionMinMm = 0.0f;
    static constexpr float ImportReductionMaxMm = 1.0f;

    explicit COptionDlg(CORVAQtApp* app, QWidget* parent = nullptr);
    ~COptionDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

    // Copies every "*.kxo" of the old order folder and then "Index.tlb" into
    // the new one without overwriting anything; false (string 228 shown) at
    // the first file that cannot be copied.
    bool CopyDatabase(const std::string& fromFolder, const std::string& toFolder);

private:
    void BuildControls();
    void OnBrowse(int editId, int titleId, const char* englishTitle);
    void OnOuterBeading();
    void OnResetDimensions();
    // Parses a field under the numeric locale and checks its range; on
    // failure shows `notNumeric` or the range message and focuses the field.
    bool ReadNumber(int id, float& value, float minimum, float maximum, const std::string& notNumeric);

    CORVAQtApp* m_pQtApp;
};
