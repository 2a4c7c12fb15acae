#pragma once
// "Customizing" (template 656): the logo and the custom element packages in
// the folder "OccluraCustomData" under the common documents folder. The list
// (1002) shows "Logo" when a logo file is there, then the display name of
// every package that the order I/O can read; "Import Elements" (1626) copies
// chosen ".kxl" files in as "logo.kxl" and ".kxg" files under their own
// names; the Delete key deletes the selected lines' files.
//
// File names in the folder are compared without case, as the program's
// other readers do: an import replaces a file whose name differs only in
// case, and the logo is found under any case of "logo.kxl". Failed copies and
// deletions are reported, one message naming the files.
//
// The Qt form (src/dialogs/CKerbixCustomizingForm) mirrors the list and the
// selection; `onFilesChanged` reloads the views' logo and redraws them.
//
// User-interface thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CKerbixCustomizingDlg : public CORVABase {
public:
    static constexpr int IDD = 656;
    static constexpr int IDC_ELEMENTS_LABEL = 1771;
    static constexpr int IDC_ELEMENTS = 1002;
    static constexpr int IDC_IMPORT = 1626;
    static constexpr int KeyDelete = 46;
    static constexpr const char* FolderName = "OccluraCustomData";
    static constexpr const char* LogoFileName = "logo.kxl";

    bool OnInitDialog();
    void FillElementList();
    void OnImportElements();
    // Copies the chosen files into the folder; true when every copy succeeded
    // (failures are reported). The list is filled anew either way.
    bool ImportFiles(const std::vector<std::filesystem::path>& files);
    // A key-down from the message loop; true when it was consumed.
    bool PreTranslateKeyDown(int virtualKey);
    void DeleteSelectedElements();

    std::filesystem::path CustomFolder() const;
    // The file of the folder whose name equals `fileName` without case, or
    // an empty path.
    std::filesystem::path FindFileNoCase(const std::string& fileName) const;

    // The list lines, the file behind each, and the selected line indices.
    std::vector<std::string> m_Lines;
    std::vector<std::string> m_ItemPaths;
    std::vector<int> m_Selection;

    // Runs after an import or deletion: the views' logo reloaded, views redrawn.
    std::function<void()> onFilesChanged;

private:
    std::string Text(int id, const char* english) const;
    void ReportFailures(int id, const char* english, const std::vector<std::string>& files) const;
    void FilesChanged();
};
