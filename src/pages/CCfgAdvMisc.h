// The Miscellaneous page, fifth page of the Advanced sheet: four capability bits of the VXI
// protocol register, the handler logical address of each VXI interrupt level (one level at a
// time: choose it in "Level", edit it in "Logical Addr.") and the transfer mode.
#pragma once

#include "pages/cfg_page.h"

#include <cstdint>
#include <string>

class CCfgHexEdit;

class CCfgAdvMisc : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;
    // Control identifiers of the template.
    static constexpr int kIdCommander = 1015; // "Commander (CMDR)"
    static constexpr int kIdSignalReg = 1016; // "Signal Register"
    static constexpr int kIdMaster = 1018;    // "Master"
    static constexpr int kIdSharedMem = 1019; // "Shared Memory"
    static constexpr int kIdIntLevel = 1098;  // "Level", items "1" to "7"
    static constexpr int kIdHandlerLa = 1029; // "Logical Addr.", two hex digits
    static constexpr int kIdDma = 1043;       // radio group "Transfer Mode"
    static constexpr int kIdPio = 1044;       //
    static constexpr int kIdRevert = 1008;    // "Revert Page to Factory Settings"

    // Values of m_nTransferMode.
    static constexpr int kDma = 0;
    static constexpr int kPio = 1;
    static constexpr int kNoLevel = -1;
    static constexpr int kHandlerLaLength = 2;

    // Bound to the scratch record.
    CCfgAdvMisc();
    ~CCfgAdvMisc() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // Keeps the level selection; the address text stays unless the record holds another value
    // for that level than the text reads.
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;
    void AfterRevertToFactory() override;

private:
    // One capability box: its check state and the protocol register bit that is clear when
    // the capability is announced.
    struct Capability {
        std::int32_t CCfgAdvMisc::*member;
        int bit;
    };
    static const Capability kCapabilities[4];

    void OnSelectLevel();
    void OnLeaveHandlerLa();
    void OnCapabilityClicked();

    // To load the buttons: the four boxes (with the page's copy of the protocol register) and
    // the transfer mode from the record.
    void LoadButtons(const CfgRecord* record);
    void LoadCapabilities(const CfgRecord* record);
    // m_wProtocolReg with the four boxes put in.
    std::uint16_t ProtocolRegFromBoxes() const;
    // Stores the typed address for the selected level, if any.
    void StoreHandlerLa();

    std::uint16_t m_wProtocolReg = 0;
    std::int32_t m_bCommander = 0;
    std::int32_t m_bSignalReg = 0;
    std::int32_t m_bMaster = 0;
    std::int32_t m_bSharedMem = 0;
    std::int32_t m_nTransferMode = -1;
    std::int32_t m_nIntLevel = kNoLevel;
    std::string m_strHandlerLa;
    std::uint8_t m_nHandlerLa = 0;
    CCfgHexEdit* m_editHandlerLa = nullptr;
};
