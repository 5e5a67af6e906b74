// "GPIB Addresses To Avoid": one check box per GPIB address 0 to 31. The box of the address
// in use is disabled, so that address can be neither added to the mask nor removed from it.
#pragma once

#include "framework/dialog.h"

#include <array>
#include <cstdint>

class QCheckBox;

class CCfgAvoidDlg : public fw::Dialog {
    Q_OBJECT
public:
    static constexpr int kAddressCount = 32;
    // Control identifier of the box of each address, four columns of eight.
    static constexpr std::array<int, kAddressCount> kBoxIds = {
        1066, 1067, 1068, 1069, 1070, 1071, 1072, 1073, // 0 to 7
        1084, 1075, 1076, 1077, 1078, 1079, 1080, 1081, // 8 to 15
        1082, 1085, 1086, 1087, 1088, 1089, 1090, 1091, // 16 to 23
        1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, // 24 to 31
    };

    CCfgAvoidDlg();
    ~CCfgAvoidDlg() override;

    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

    // Element n: the check state of address n.
    std::array<std::int32_t, kAddressCount> m_bAvoid{};
    // The address in use, whose box is disabled; -1 for none.
    std::int32_t m_nCurrentAddr = -1;

protected:
    void CreateControls(QWidget* host) override;

private:
    std::array<QCheckBox*, kAddressCount> m_boxes{};
};
