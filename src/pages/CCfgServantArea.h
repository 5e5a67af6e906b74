// The Servant Area and DC Devices page, third page of the Advanced sheet: the servant area
// value, the starting logical address of dynamically configured devices (both 8-bit decimal
// fields) and whether those devices begin normal operations.
#pragma once

#include "pages/cfg_page.h"

#include <cstdint>

class CCfgHexEdit;

class CCfgServantArea : public CCfgPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 113;
    // Control identifiers of the template.
    static constexpr int kIdServantArea = 1052;     // "Servant Area Value"
    static constexpr int kIdDcBeginNormalOp = 1054; // "Enable" (begin normal operations)
    static constexpr int kIdDcStartLa = 1053;       // "Starting Logical Addr. ..."
    static constexpr int kIdRevert = 1008;          // "Revert Page to Factory Settings"

    // Bound to the scratch record.
    CCfgServantArea();
    ~CCfgServantArea() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // Keeps the last status in "Return Value:".
    void RefreshFromRecord() override;

protected:
    void CreateControls(QWidget* host) override;
    int RevertPageToFactory() override;

private:
    // One of the two 8-bit number fields: its member and its accessors.
    struct NumberField {
        std::uint32_t CCfgServantArea::*member;
        int (*set)(CfgRecord*, std::uint8_t);
        int (*get)(const CfgRecord*, std::uint8_t*);
    };
    static const NumberField kServantArea;
    static const NumberField kDcStartLa;

    void OnKillfocusServantArea();
    void OnKillfocusDcStartLa();
    void CommitOnLeave(const NumberField& field);
    void LoadPage();
    // The member from the record, through an 8-bit temporary: the getter writes one byte.
    void Load(const NumberField& field, const CfgRecord* record);

    CCfgHexEdit* m_editStartLa = nullptr;
    CCfgHexEdit* m_editServantArea = nullptr;
    std::int32_t m_bDcBeginNormalOp = 0;
    std::uint32_t m_nServantArea = 0;
    std::uint32_t m_nDcStartLa = 0;
};
