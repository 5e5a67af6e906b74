// The GPIB page, first page of the General sheet: multiple addressing mode, primary address,
// address assignment mode with its address, and the addresses to avoid. Its apply step is
// where an edited configuration is written to the controller.
#pragma once

#include "pages/CCfgAvoidDlg.h"
#include "pages/cfg_page.h"

#include <cstdint>

class CCfgHexEdit;
class QLineEdit;

class CCfgGPIB : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    // Control identifiers of the template.
    static constexpr int kIdSecondary = 1072;   // radio group "GPIB Mult. Addressing Mode"
    static constexpr int kIdPrimary = 1073;     //
    static constexpr int kIdAvoid = 1034;       // "GPIB Addresses To Avoid"
    static constexpr int kIdPrimaryAddr = 1046; // "GPIB Primary Address:"
    static constexpr int kIdDefault = 1038;     // radio group "GPIB Address Assignment Mode"
    static constexpr int kIdSet = 1039;         //
    static constexpr int kIdNone = 1040;        //
    static constexpr int kIdGpibAddr = 1047;    // "GPIB Address:"
    static constexpr int kIdRevert = 1008;      // "Revert to Factory Settings"

    // Values of m_nMultAddrMode.
    static constexpr int kSecondaryAddressing = 0;
    static constexpr int kMultiplePrimaryAddressing = 1;

    // Bound to the working record.
    CCfgGPIB();
    ~CCfgGPIB() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnApply() override;
    bool OnKillActive() override;
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;
    void AfterRevertToFactory() override;

private:
    void OnSecondary();
    void OnPrimary();
    void OnDefault();
    void OnNone();
    void OnSet();
    void OnLeaveGpibAddr();
    void OnLeavePrimaryAddr();
    void OnAvoidAddresses();

    // Load: the member from m_pRecord through its getter.
    void LoadMultAddrMode();
    void LoadAssignMode();
    void LoadGpibAddr();
    void LoadAvoidMask();
    void LoadPrimaryAddr();
    // The one message of the page.
    static void WarnMultiplePrimary();
    // Default and None: the same steps for either mode.
    void CommitModeWithoutAddress();

    std::int32_t m_nMultAddrMode = -1;
    std::uint32_t m_nPrimaryAddr = 0;
    std::int32_t m_nAssignMode = -1;
    std::uint32_t m_nGpibAddr = 0;
    std::uint32_t m_nAvoidMask = 0;
    CCfgAvoidDlg m_dlgAvoid;
    QLineEdit* m_editGpibAddr = nullptr;
    CCfgHexEdit* m_editPrimaryAddr = nullptr;
};
