// The VXI page, second page of the General sheet: the controller's logical address, the Slot 0
// setting, the default slave address space and the device type. Its buttons are committed
// when the page is left or applied; a click only marks the page modified.
#pragma once

#include "pages/cfg_page.h"

#include <cstdint>

class CCfgHexEdit;

class CCfgVXI : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 134;
    // Control identifiers of the template.
    static constexpr int kIdLogicalAddr = 1002;   // "Logical Address:"
    static constexpr int kIdSlot0 = 1004;         // "Slot 0 Device"
    static constexpr int kIdA24 = 1000;           // radio group "Default Slave Address"
    static constexpr int kIdA32 = 1001;           //
    static constexpr int kIdMessageBased = 1023;  // radio group "VXI Device Type"
    static constexpr int kIdRegisterBased = 1024; //
    static constexpr int kIdRevert = 1008;        // "Revert to Factory Settings"

    // Values of m_nSlaveSpace and m_nDeviceType.
    static constexpr int kA24Space = 0;
    static constexpr int kA32Space = 1;
    static constexpr int kMessageBased = 0;
    static constexpr int kRegisterBased = 1;

    // Bound to the working record.
    CCfgVXI();
    ~CCfgVXI() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnApply() override;
    // Refreshes from the record at every activation, the first included.
    bool OnSetActive() override;
    bool OnKillActive() override;
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;

private:
    void OnLeaveLogicalAddr();
    void OnButtonClicked();

    void LoadPage();
    void StoreButtons();

    std::uint32_t m_nLogicalAddr = 0;
    std::int32_t m_bSlot0 = 0;
    std::int32_t m_nSlaveSpace = -1;
    std::int32_t m_nDeviceType = -1;
    CCfgHexEdit* m_editLogicalAddr = nullptr;
};
