#pragma once
// "Material Definitions" (template 694): named sets of tray construction
// values, one INI file "<name>.ocm" (section "Materials") each in the folder
// "OccluraMaterials" under the common documents folder. The entry
// "*** Default ***" stands first and is no file: it shows the built-in values.
//
// The dialog's state is the text of its controls, kept here by control id so
// that the Qt form (src/dialogs/CKerbixMaterialForm) only mirrors it; values
// are stored exactly as typed, never parsed.
//
// Material names become file titles, so a name is taken only when
// IsValidMaterialName accepts it. A file is written whole into a temporary
// file beside it and renamed over it; keys and sections of the file that this
// dialog does not know are kept.
//
// CKerbixMatNameDlg (template 695) asks for the name through a parameter
// dialog model (edit 1003).
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CKerbixMatNameDlg {
public:
    static constexpr int IDD = 695;
    static constexpr int IDC_NAME = 1003;

    // IDOK (1) with the edited name in m_strName, else IDCANCEL (2).
    int DoModal();

    std::string m_strName;
};

class CKerbixMaterialDlg : public CORVABase {
public:
    static constexpr int IDD = 694;
    static constexpr int IDC_MATERIAL = 1373;
    static constexpr int IDC_INSIDE = 1033;
    static constexpr int IDC_OUTSIDE = 1034;
    static constexpr int IDC_BOTH = 1035;
    static constexpr int IDC_STORE = 1626;
    static constexpr int IDC_DELETE = 1627;
    static constexpr const char* DefaultEntry = "*** Default ***";
    static constexpr const char* Section = "Materials";
    static constexpr const char* Extension = ".ocm";
    // A material file is a few hundred bytes; anything beyond this is not one.
    static constexpr uint64_t MaxFileBytes = uint64_t{1} << 20;
    static constexpr const char* FolderName = "OccluraMaterials";

    // One value field: its edit control, its INI key and its built-in value.
    struct ValueField {
        int controlId;
        const char* key;
        double defaultValue;
    };
    // The fields in the order their keys are written ("BeadingType" follows).
    static const std::array<ValueField, 15>& Fields();
    static constexpr const char* BeadingTypeKey = "BeadingType";
    enum BeadingType { Inside = 0, Outside = 1, Both = 2 };

    // False for a name that cannot be a bare file title here: empty, ".",
    // "..", containing a path separator, a control character or one of
    // <>:"|?*, ending in a blank or point, or a reserved device name.
    static bool IsValidMaterialName(const std::string& name);

    bool OnInitDialog();
    void FillMaterialList();
    void LoadMaterial();
    void SaveMaterial();
    void DeleteMaterial();
    // The user picked another entry of 1373.
    void OnSelChangeMaterial(int index);

    std::filesystem::path MaterialFolder() const;
    std::filesystem::path MaterialPath(const std::string& name) const;

    // Control state: the texts of the value fields, the list and its
    // selection, the checked radio button.
    std::map<int, std::string> m_FieldText;
    std::vector<std::string> m_Materials;
    int m_nSelected = 0;
    int m_nBeadingType = Both;

    // Asks for the name; replaced by tests. IDOK with the name edited in place.
    virtual int RunNameDialog(std::string& name);

private:
    std::string Text(int id, const char* english) const;
    void ReportFailure(int id, const char* english, const std::filesystem::path& path) const;
};
