// The Code Instrument page, second page of the Advanced sheet: the user CI global block (base,
// number of 4 KiB blocks, "DCI Inactive") and the addresses of the user CI variables, the
// resident CI base addresses with their Debug flags, and the resource manager's time out and
// A24 and A32 base addresses.
#pragma once

#include "pages/cfg_page.h"

#include <cstdint>
#include <string>

class CCfgHexEdit;
class QAbstractButton;
class QComboBox;

class CCfgCI : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 102;
    // Control identifiers of the template.
    static constexpr int kIdCiGlobalBase = 1002;   // "CI Global Block Base:"
    static constexpr int kIdBlockCount = 1004;     // "No. of 4K Blocks:"
    static constexpr int kIdUserCiPos = 1030;      // "Pos." of the user CI variables
    static constexpr int kIdUserCiValue = 1001;    // "Value"
    static constexpr int kIdResidentCiPos = 1029;  // "Pos." of the resident CI
    static constexpr int kIdResidentCiBase = 1006; // "Base Address"
    static constexpr int kIdDebug = 1085;          // "Debug"
    static constexpr int kIdRmTimeout = 1005;      // "Resource Manager Time Out:"
    static constexpr int kIdA24Base = 1007;        // "A24 Space Base Address:"
    static constexpr int kIdA32Base = 1009;        // "A32 Space Base Address:"
    static constexpr int kIdRevert = 1008;         // "Revert Page to Factory Settings"
    static constexpr int kIdDciInactive = 1013;    // "DCI Inactive"

    // Bound to the scratch record.
    CCfgCI();
    ~CCfgCI() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;

private:
    using Field = PageField<CCfgCI>;
    static const Field kFields[];

    void OnChangeCiGlobalBase();
    void OnChangeBlockCount();
    void OnChangeResidentCiBase();
    void OnKillfocusCiGlobalBase();
    void OnKillfocusBlockCount();
    void OnKillfocusUserCiValue();
    void OnKillfocusResidentCiBase();
    void OnKillfocusRmTimeout();
    void OnKillfocusA24Base();
    void OnKillfocusA32Base();
    void OnSelchangeResidentCiPos();
    void OnSelchangeUserCiPos();
    void OnDebug();

    // Steps 1 to 5 of loading: base, DCI Inactive, count, time out, A24 and A32 from the record.
    void LoadPage();
    // The block count and the base as the record holds them, with "DCI Inactive".
    void LoadBlock();
    // The resident CI of the selected position: base and Debug written together, read back.
    void StoreResidentCi();
    void EnableDebugForStoredBase();

    bool m_bBaseEditedLast = true;
    std::uint32_t m_dwUserCiValue = 0;
    CCfgHexEdit* m_editA32Base = nullptr;
    CCfgHexEdit* m_editA24Base = nullptr;
    QAbstractButton* m_btnDebug = nullptr;
    QComboBox* m_comboUserCiPos = nullptr;
    QComboBox* m_comboResidentCiPos = nullptr;
    CCfgHexEdit* m_editResidentCiBase = nullptr;
    CCfgHexEdit* m_editBlockCount = nullptr;
    CCfgHexEdit* m_editCiGlobalBase = nullptr;
    std::int32_t m_bDciInactive = 0;
    std::string m_strResidentCiBase;
    std::string m_strCiGlobalBase;
    std::int32_t m_nResidentCiPos = -1;
    std::int32_t m_nUserCiPos = -1;
    std::int32_t m_bDebug = 0;
    std::string m_strA24Base;
    std::string m_strA32Base;
    std::uint32_t m_nRmTimeout = 0;
    std::string m_strBlockCount;
    std::string m_strUserCiValue;
    std::uint32_t m_dwA32Base = 0;
    std::uint32_t m_dwA24Base = 0;
    std::uint16_t m_wBlockCount = 0;
    std::uint32_t m_dwCiGlobalBase = 0;
    std::uint32_t m_dwResidentCiBase = 0;
};
