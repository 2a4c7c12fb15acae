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

    CORVAQtApp* m_pQtApp;
};
