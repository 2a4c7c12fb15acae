#pragma once
// "Pre-registration using selected points" (template 277) without widgets:
// the user chooses two point clouds of picked points that correspond one by
// one, the source (to be moved) and the destination, and the further objects
// that move along. The drop-down lists 1210 (source) and 1211 (destination)
// offer the point clouds (kind 1) of the document, sorted by display name
// with the object id as item data; choosing in one list refills the other
// with the clouds of the same point count (the first one chosen), so two
// clouds of different sizes are never offered together and the source is
// never the destination. The list 1212 offers the indexed clouds, meshes,
// clouds and lines (kinds 17, 2, 1, 5) other than those two; its chosen
// entries are highlighted in the views while "SelectFrame" is 1. OK is
// enabled only for two chosen clouds of equal point counts; after OK the
// caller reads the two clouds, the objects to move along and the check box
// "Delete partial clouds" (1005, preset by the caller).
//
//   CPreRegPtsDlg dlg;
//   dlg.m_nDeletePartialClouds = 1;
//   if (dlg.DoModal() == CPreRegPtsDlg::IDOK) ... dlg.m_pSourceCloud ...
//
// The window (installed with SetRunner) shows the control state kept here
// and calls the handlers below as the user acts; tests call them directly.
// Without a window the dialog ends with Cancel at once.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;

class CPreRegPtsDlg : public CORVABase {
public:
    static constexpr int IDD = 277;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDC_SOURCE = 1210;
    static constexpr int IDC_DESTINATION = 1211;
    static constexpr int IDC_TRANSFORM = 1212;
    static constexpr int IDC_DELETE_PARTIAL = 1005;
    static constexpr const char* Caption = "Pre-registration using selected points";

    // One list entry: the object's display name and its id (the item data).
    struct Entry {
        std::string text;
        int32_t id = -1;
        bool operator==(const Entry&) const = default;
    };

    // Takes the document and the active view of the program-wide record.
    CPreRegPtsDlg();
    ~CPreRegPtsDlg() override;

    // Runs the dialog through the installed window; IDOK or IDCANCEL.
    int DoModal();
    // The window: shows the dialog modally and returns IDOK or IDCANCEL.
    using Runner = std::function<int(CPreRegPtsDlg& dlg)>;
    static Runner SetRunner(Runner runner);

    // ---- handlers, as the window calls them ---------------------------------------

    // Both drop-down lists with every point cloud, both ids -1, OK disabled.
    void OnInitDialog();
    // The user chose entry `index` of the source list (the destination list).
    void OnSourceChanged(int index);
    void OnDestinationChanged(int index);
    // The chosen entries of 1212 changed (m_vTransformSelected holds them).
    void OnTransformListChanged();
    // OK: the clouds and the chosen objects looked up by id, the highlight
    // cleared, the dialog ended with OK. Stays open, OK disabled, when a
    // chosen cloud is no longer in the document.
    void OnOK();
    // The highlight cleared, the dialog ended with Cancel.
    void OnCancel();

    // ---- helpers ------------------------------------------------------------------
    // The clouds of the source's point count other than the source; the first
    // chosen as the destination (-1 for none).
    void FillDestinationList();
    // The same with the roles exchanged.
    void FillSourceList();
    // The objects to move along, emptied and without selection; the views'
    // highlight cleared.
    void FillTransformList();
    void UpdateOkButton();
    // Both drop-down lists as the opening fills them (nothing calls it).
    void FillCloudLists();
    // The views' highlight cleared (nothing calls it).
    void ClearHighlight();

    // ---- state the window shows and sets ------------------------------------------
    std::vector<Entry> m_vSourceList;
    std::vector<Entry> m_vDestinationList;
    // The chosen entry of each drop-down list, -1 for none.
    int m_nSourceCurrent = -1;
    int m_nDestinationCurrent = -1;
    std::vector<Entry> m_vTransformList;
    std::vector<bool> m_vTransformSelected;
    bool m_bOkEnabled = false;
    // Set when the dialog ends; the window closes then (0 while open).
    int m_nEndResult = 0;

    // ---- data ---------------------------------------------------------------------
    int32_t m_nDestinationId = -1;
    int32_t m_nSourceId = -1;
    // Set by OK (owned by the document).
    CObjPtCloud* m_pSourceCloud = nullptr;
    CObjPtCloud* m_pDestinationCloud = nullptr;
    std::vector<CORVAObject*> m_vObjectsToTransform;
    // Check box 1005.
    int32_t m_nDeletePartialClouds = 0;

private:
    CObjPtCloud* CloudById(int32_t id) const;
    // Every cloud of kind 1 except `excluded`, of `points` points unless
    // that is negative; sorted as the list shows them.
    std::vector<Entry> Clouds(int32_t excluded, int points) const;
    void Highlight(const std::vector<uint32_t>& ids);
};
