// The Enable Resets and States page, fourth page of the Advanced sheet: five reset and
// monitoring features, each switched by an "Enable" check box. The boxes have no handler; all
// five are stored when the page is left.
#pragma once

#include "pages/cfg_page.h"

#include <cstdint>

class CCfgEnable : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 133;
    // Control identifiers of the template; every box reads "Enable".
    static constexpr int kIdButtonSysreset = 1025;     // "Push Button to Assert SYSRESET*"
    static constexpr int kIdButtonLocalReset = 1026;   // "Push Button to Assert Local Reset"
    static constexpr int kIdSysresetLocalReset = 1027; // "SYSRESET* to Assert Local Reset"
    static constexpr int kIdFailedResetBit = 1051;     // "FAILED Device Reset Bit"
    static constexpr int kIdSysfailMonitor = 1022;     // "SYSFAIL Monitoring State"
    static constexpr int kIdRevert = 1008;             // "Revert Page to Factory Settings"

    // Bound to the scratch record.
    CCfgEnable();
    ~CCfgEnable() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;

private:
    // One feature: its check state and its accessors, which take and give 1 for enabled
    // whatever the sense of the record bit.
    struct Feature {
        std::int32_t CCfgEnable::*member;
        int (*get)(const CfgRecord*);
        int (*set)(CfgRecord*, int);
    };
    // The features in the order the page works on them.
    static const Feature kFeatures[5];

    void Load(const CfgRecord* record);
    void Store();

    std::int32_t m_bButtonSysreset = 0;
    std::int32_t m_bButtonLocalReset = 0;
    std::int32_t m_bSysresetLocalReset = 0;
    std::int32_t m_bFailedResetBit = 0;
    std::int32_t m_bSysfailMonitor = 0;
};
