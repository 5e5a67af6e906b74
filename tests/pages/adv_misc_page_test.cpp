// The Miscellaneous page as a person uses it: a level chosen in "Level" shows its handler
// address, the address is stored for that level each time its field is left, the protocol
// register boxes and the transfer mode when the page is left.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "pages/CCfgAdvMisc.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <cstring>
#include <ostream>

namespace {

using M = CCfgAdvMisc;

constexpr std::uint16_t kUnlocked = 0x0FF0; // bit 11 set, bit 12 clear: changes are taken
constexpr std::uint16_t kLocked = 0x1FF0;   // bit 12 set: every change is refused

class MiscPage : public PageTest {
protected:
    bool Run(const std::function<void(M&)>& body) { return RunOnPage<M>(body); }

    // Chooses level (1 to 7) with the mouse: a click opens the list, then the item is taken.
    // Choosing the level already selected counts as a choice.
    static void ChooseLevel(M& page, int level) {
        auto* combo = qobject_cast<QComboBox*>(hands::Control(page, M::kIdIntLevel));
        ASSERT_NE(combo, nullptr);
        hands::Click(combo);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
        list->setCurrentIndex(combo->model()->index(level - 1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }));
    }
    static QString Level(const M& page) {
        auto* combo = qobject_cast<QComboBox*>(hands::Control(page, M::kIdIntLevel));
        return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentText() : QString();
    }
    // Types over the field's text (an empty text deletes it) and leaves with Tab.
    static void EnterAddress(M& page, const QString& text) {
        QLineEdit* edit = hands::Edit(page, M::kIdHandlerLa);
        hands::TypeInto(edit, text);
        if (text.isEmpty()) {
            hands::PressKey(edit, Qt::Key_Delete);
        }
        hands::PressTab(edit);
    }
    static QString Address(const M& page) { return hands::Text(page, M::kIdHandlerLa); }
    static QString Status(const M& page) { return hands::Text(page, CCfgPage::kIdReturnValue); }
};

// Handler addresses 0x10 to 0x16 for levels 1 to 7, PIO, and a protocol register that takes
// changes.
CfgRecord Configured(std::uint16_t protocolReg = kUnlocked) {
    CfgRecord r = FactoryRecord();
    for (int i = 0; i < 7; ++i) {
        r.intHandlerLa[i] = static_cast<std::uint8_t>(0x10 + i);
    }
    CfgSetDmaTransfer(&r, 0);
    r.protocolReg = protocolReg;
    return r;
}

TEST_F(MiscPage, ShowsTheRecordWithNoLevelChosen) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured(0x0FF0 | 0x8000 | 0x0400)));
    Run([&](M& page) {
        EXPECT_EQ(page.caption(), QStringLiteral("Miscellaneous"));
        EXPECT_FALSE(hands::Checked(page, M::kIdCommander));
        EXPECT_TRUE(hands::Checked(page, M::kIdSignalReg));
        EXPECT_TRUE(hands::Checked(page, M::kIdMaster));
        EXPECT_FALSE(hands::Checked(page, M::kIdSharedMem));
        EXPECT_TRUE(hands::Checked(page, M::kIdPio));
        EXPECT_FALSE(hands::Checked(page, M::kIdDma));
        EXPECT_EQ(Level(page), QString());
        EXPECT_EQ(Address(page), QString());
    });
}

// With no level chosen an address is stored nowhere; choosing a level then shows its own.
TEST_F(MiscPage, AnAddressTypedWithNoLevelStoresNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](M& page) {
        const CfgRecord before = Scratch();
        EnterAddress(page, QStringLiteral("ab"));
        EXPECT_EQ(std::memcmp(&before, &Scratch(), sizeof before), 0);
        EXPECT_EQ(Address(page), QStringLiteral("ab"));
        ChooseLevel(page, 3);
        EXPECT_EQ(Level(page), QStringLiteral("3"));
        EXPECT_EQ(Address(page), QStringLiteral("12"));
    });
}

TEST_F(MiscPage, LevelOneOfAFactoryRecordShowsFf) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    Run([&](M& page) {
        ChooseLevel(page, 1);
        EXPECT_EQ(Address(page), QStringLiteral("ff"));
    });
}

struct AddressCase {
    const char* typed;
    std::uint8_t stored;
    const char* shownAfterLeaving;  // the text stays as typed
    const char* shownAfterChoosing; // the level chosen again shows the record's value
};
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class MiscAddress : public MiscPage, public ::testing::WithParamInterface<AddressCase> {};

// Leaving the field stores the typed address for the chosen level with status 0, and nothing
// else.
TEST_P(MiscAddress, StoredForTheChosenLevel) {
    const AddressCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](M& page) {
        ChooseLevel(page, 5);
        const CfgRecord before = Scratch();
        EnterAddress(page, QString::fromLatin1(c.typed));
        CfgRecord expected = before;
        expected.intHandlerLa[4] = c.stored;
        EXPECT_EQ(std::memcmp(&expected, &Scratch(), sizeof expected), 0);
        EXPECT_EQ(Address(page), QString::fromLatin1(c.shownAfterLeaving));
        EXPECT_EQ(Status(page), QStringLiteral("0"));
        SwitchAwayAndBack();
        EXPECT_EQ(Level(page), QStringLiteral("5"));
        EXPECT_EQ(Address(page), QString::fromLatin1(c.shownAfterLeaving));
        ChooseLevel(page, 5);
        EXPECT_EQ(Address(page), QString::fromLatin1(c.shownAfterChoosing));
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, MiscAddress,
                         ::testing::Values(AddressCase{"0A", 10, "0A", "a"},
                                           AddressCase{"", 0, "", "0"},
                                           AddressCase{"7f", 0x7F, "7f", "7f"},
                                           AddressCase{"FF", 0xFF, "FF", "ff"}));

// The field takes two hex digits; a third is refused with a beep.
TEST_F(MiscPage, TheAddressTakesTwoHexDigits) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](M& page) {
        ChooseLevel(page, 2);
        QLineEdit* edit = hands::Edit(page, M::kIdHandlerLa);
        hands::TypeInto(edit, QStringLiteral("g1b2"));
        EXPECT_EQ(edit->text(), QStringLiteral("1b"));
        EXPECT_EQ(beeps_, 2);
    });
}

struct BoxCase {
    int id;
    std::uint16_t bit;
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.id;
}

class MiscProtocolBox : public MiscPage, public ::testing::WithParamInterface<BoxCase> {};

// A checked box is a clear bit. Unchecking sets the bit; the other bits of the register keep
// their values; leaving the page keeps it so.
TEST_P(MiscProtocolBox, UncheckingSetsItsBit) {
    const BoxCase& c = GetParam();
    constexpr std::uint16_t kAllAnnounced = 0x0FF0 & ~(0x8000 | 0x4000 | 0x2000 | 0x0400);
    ASSERT_NO_FATAL_FAILURE(Open(Configured(kAllAnnounced)));
    Run([&](M& page) {
        EXPECT_TRUE(hands::Checked(page, c.id));
        hands::Click(hands::Button(page, c.id));
        SwitchAwayAndBack();
        EXPECT_EQ(Scratch().protocolReg, kAllAnnounced | c.bit);
        EXPECT_FALSE(hands::Checked(page, c.id));
        hands::Click(hands::Button(page, c.id));
        SwitchAwayAndBack();
        EXPECT_EQ(Scratch().protocolReg, kAllAnnounced);
    });
}

// With the register locked the change is refused: "Return Value:" says so, the box shows what
// the record holds, and leaving the page changes nothing.
TEST_P(MiscProtocolBox, ALockedRegisterShowsTheRefusal) {
    const BoxCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured(kLocked)));
    Run([&](M& page) {
        const bool shown = hands::Checked(page, c.id);
        hands::Click(hands::Button(page, c.id));
        EXPECT_EQ(Status(page), QString::number(CFG_E_PROTOCOL_LOCKED));
        EXPECT_EQ(hands::Checked(page, c.id), shown);
        SwitchAwayAndBack();
        EXPECT_EQ(Scratch().protocolReg, kLocked);
        EXPECT_EQ(hands::Checked(page, c.id), shown);
    });
}

INSTANTIATE_TEST_SUITE_P(Boxes, MiscProtocolBox,
                         ::testing::Values(BoxCase{M::kIdCommander, 0x8000},
                                           BoxCase{M::kIdSignalReg, 0x4000},
                                           BoxCase{M::kIdMaster, 0x2000},
                                           BoxCase{M::kIdSharedMem, 0x0400}));

TEST_F(MiscPage, TheTransferModeIsStoredWhenThePageIsLeft) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](M& page) {
        hands::Click(hands::Button(page, M::kIdDma));
        EXPECT_EQ(CfgGetDmaTransfer(&Scratch()), 0);
        SwitchAwayAndBack();
        EXPECT_EQ(CfgGetDmaTransfer(&Scratch()), 1);
        EXPECT_TRUE(hands::Checked(page, M::kIdDma));
    });
}

// "Restore Only Current Page Settings": 255 for all seven levels, the boxes and DMA of the
// factory record, no level chosen; the status is that of the last level, or the refusal of a
// locked register, whose boxes then show the record.
struct RevertCase {
    std::uint16_t protocolReg;
    std::uint16_t after;
    int status;
};
void PrintTo(const RevertCase& c, std::ostream* os) {
    *os << std::hex << c.protocolReg;
}

class MiscRevert : public MiscPage, public ::testing::WithParamInterface<RevertCase> {};

TEST_P(MiscRevert, RevertThisPage) {
    const RevertCase& c = GetParam();
    CfgRecord stored = Configured(c.protocolReg);
    stored.servantArea = 5;
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    const CfgRecord factory = FactoryRecord();
    Run([&](M& page) {
        ChooseLevel(page, 4);
        const CfgRecord before = Scratch();
        RevertWith(page, M::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        CfgRecord expected = before;
        std::memcpy(expected.intHandlerLa, factory.intHandlerLa, sizeof expected.intHandlerLa);
        CfgSetDmaTransfer(&expected, CfgGetDmaTransfer(&factory));
        expected.protocolReg = c.after;
        EXPECT_EQ(std::memcmp(&expected, &Scratch(), sizeof expected), 0);
        for (std::uint8_t la : Scratch().intHandlerLa) {
            EXPECT_EQ(la, 0xFF);
        }
        EXPECT_EQ(Level(page), QString());
        EXPECT_EQ(Address(page), QString());
        EXPECT_EQ(Status(page), QString::number(c.status));
        EXPECT_EQ(hands::Checked(page, M::kIdCommander), (c.after & 0x8000) == 0);
        EXPECT_EQ(hands::Checked(page, M::kIdSharedMem), (c.after & 0x0400) == 0);
        EXPECT_TRUE(hands::Checked(page, M::kIdDma));
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, MiscRevert,
                         ::testing::Values(RevertCase{kUnlocked, FactoryRecord().protocolReg,
                                                      CFG_OK},
                                           RevertCase{kLocked, kLocked, CFG_E_PROTOCOL_LOCKED}));

// "Restore ALL Settings " with a level chosen: the field shows the record's address for that
// level, so that leaving it does not store the old one again.
TEST_F(MiscPage, RestoreAllShowsTheRestoredAddressOfTheChosenLevel) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    Run([&](M& page) {
        ChooseLevel(page, 3);
        EXPECT_EQ(Address(page), QStringLiteral("12"));
        RevertWith(page, M::kIdRevert, CCfgRestoreDlg::kIdRestoreAll);
        EXPECT_EQ(Level(page), QStringLiteral("3"));
        EXPECT_EQ(Address(page), QStringLiteral("ff"));
        EnterAddress(page, Address(page));
        SwitchAwayAndBack();
        EXPECT_EQ(Scratch().intHandlerLa[2], 0xFF);
        const CfgRecord factory = FactoryRecord();
        EXPECT_EQ(std::memcmp(&factory, &Scratch(), sizeof factory), 0);
    });
}

} // namespace
