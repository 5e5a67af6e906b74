// The pSOS page, first page of the Advanced sheet: the size of memory region 1, the maximum
// numbers of processes, exchanges and message buffers, the probe parser address (all in hex)
// and whether the local command set is disabled.
#pragma once

#include "pages/cfg_page.h"

#include <cstdint>
#include <string>

class CCfgHexEdit;

class CCfgpSOS : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 103;
    // Control identifiers of the template.
    static constexpr int kIdRegion1Size = 1008; // "Region 1 Size:"
    static constexpr int kIdProcesses = 1002;   // "Max. no. of Processes:"
    static constexpr int kIdExchanges = 1004;   // "Max. no. of Exchanges:"
    static constexpr int kIdMsgBuffers = 1006;  // "Max. no. of Msg. Buffers:"
    static constexpr int kIdProbeParser = 1007; // "Probe Parser Address:"
    static constexpr int kIdLocalCmdSet = 1010; // "Disable Local Command Set    "
    static constexpr int kIdRevert = 1009;      // "Revert Page to Factory Settings"

    // Bound to the scratch record.
    CCfgpSOS();
    ~CCfgpSOS() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnKillActive() override;
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;

private:
    using Field = PageField<CCfgpSOS>;
    static const Field kFields[];

    void OnKillfocusMsgBuffers();
    void OnKillfocusExchanges();
    void OnKillfocusProcesses();
    void OnKillfocusProbeParser();
    void OnKillfocusRegion1Size();

    // To load: every member from the record.
    void LoadPage();

    std::int32_t m_bLocalCmdSetDisabled = 0;
    std::string m_strMsgBuffers;
    CCfgHexEdit* m_editMsgBuffers = nullptr;
    std::string m_strExchanges;
    CCfgHexEdit* m_editExchanges = nullptr;
    std::string m_strProcesses;
    CCfgHexEdit* m_editProcesses = nullptr;
    std::string m_strProbeParser;
    CCfgHexEdit* m_editProbeParser = nullptr;
    std::string m_strRegion1Size;
    CCfgHexEdit* m_editRegion1Size = nullptr;
    std::uint32_t m_dwRegion1Size = 0;
    std::uint32_t m_dwProbeParser = 0;
    std::uint16_t m_wProcesses = 0;
    std::uint16_t m_wExchanges = 0;
    std::uint16_t m_wMsgBuffers = 0;
};
