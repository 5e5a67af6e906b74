// What the seven configuration pages share: the record they edit, a page-owned factory
// record, the revert dialog, the first-shown flag and the "Return Value:" status, with the
// life cycle and revert flow built on them.
#pragma once

#include "config/cfg_record.h"
#include "framework/control_host.h"
#include "framework/property_page.h"
#include "pages/CCfgRestoreDlg.h"
#include "pages/page_field.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CCfgPage : public fw::PropertyPage {
    Q_OBJECT
public:
    // Control identifiers every page uses.
    static constexpr int kIdReturnValue = 1012;
    static constexpr int kIdAdvanced = 1028;

    ~CCfgPage() override;

    // Reads every field of the page from the record into the members, resets the status and
    // shows them. Called from the second activation on and by CfgRestoreAllPages.
    virtual void RefreshFromRecord() = 0;

    // First activation: marks the page shown (its controls are fresh from OnInitDialog).
    // Every later one: shows what the record holds now.
    bool OnSetActive() override;

    // Handler of the revert button: restores the whole record (CfgRestoreAllPages) or only the
    // fields of this page, as the user chooses in m_dlgRestore.
    void OnRevertToFactory();

    // Handler of the "Advanced" button of the General pages.
    void OnAdvanced();

    bool IsShown() const { return m_bShown; }
    std::int32_t ReturnValue() const { return m_nReturnValue; }
    CCfgRestoreDlg& RestoreDialog() { return m_dlgRestore; }

protected:
    CCfgPage(int templateId, CfgRecord* record);

    // The page-only part of a revert. m_pFactory holds the factory values; the page copies
    // each of its fields from there into m_pRecord through the setters, in its own order, and
    // returns the status to show: the first refusal, or CFG_OK when every setter took its value.
    virtual int RevertPageToFactory() = 0;
    // Closing steps of a page-only revert after the page shows the record again. Base: none.
    virtual void AfterRevertToFactory() {}

    // A decimal field whose record field is 8 bits wide hands its setter the low 8 bits of the
    // entered number (256 reaches it as 0, 300 as 44).
    static std::uint8_t Low8(std::uint32_t value) {
        return static_cast<std::uint8_t>(value & 0xFFu);
    }

    // A field whose record field is 16 bits wide compares and hands over the low 16 bits.
    static std::uint16_t Low16(std::uint32_t value) {
        return static_cast<std::uint16_t>(value & 0xFFFFu);
    }

    // The status a page-only revert reports: the first refusal of its setters, else CFG_OK.
    class FirstRefusal {
    public:
        void Note(int status) {
            if (status_ == CFG_OK) {
                status_ = status;
            }
        }
        int status() const { return status_; }

    private:
        int status_ = CFG_OK;
    };

    // Leaving a field of the page's table: a changed value is stored and the field shows what
    // the record holds.
    template <typename Page> void LeaveField(Page& page, const PageField<Page>& field) {
        const std::uint32_t old = pagefield::Typed(page, field);
        UpdateData(true);
        const std::uint32_t typed = pagefield::Typed(page, field);
        if (typed == old) {
            return;
        }
        m_nReturnValue = field.set(m_pRecord, typed);
        pagefield::Load(page, field, m_pRecord);
        UpdateData(false);
    }
    // Stores the field when what is typed differs from old (leaving the page: not shown).
    template <typename Page>
    void StoreIfChanged(const Page& page, const PageField<Page>& field, std::uint32_t old) {
        if (const std::uint32_t typed = pagefield::Typed(page, field); typed != old) {
            m_nReturnValue = field.set(m_pRecord, typed);
        }
    }
    // The field's factory value into the page and through its setter into the record; the
    // setter's status.
    template <typename Page> int RevertField(Page& page, const PageField<Page>& field) {
        return field.set(m_pRecord, pagefield::Load(page, field, m_pFactory.get()));
    }

    // One entry of a page's message map.
    template <typename Page> struct MessageMapEntry {
        int id;
        fw::ControlEvent event;
        void (Page::*handler)();
    };
    template <typename Page, std::size_t N>
    void MapMessages(Page* page, const MessageMapEntry<Page> (&entries)[N]) {
        for (const MessageMapEntry<Page>& entry : entries) {
            Map(entry.id, entry.event, [page, handler = entry.handler] { (page->*handler)(); });
        }
    }

    CfgRecord* const m_pRecord;
    const std::unique_ptr<CfgRecord> m_pFactory;
    CCfgRestoreDlg m_dlgRestore;
    bool m_bShown = false;
    std::int32_t m_nReturnValue = 0;
};

// True when each entry of a page's field table stands at its own index, so that the table
// and its enum of indexes cannot drift apart (checked in a static_assert).
template <typename Entry, std::size_t N> constexpr bool IndexedInOrder(const Entry (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(table[i].index) != i) {
            return false;
        }
    }
    return true;
}

// Fills the record being edited with the factory values (the scratch record while the
// Advanced sheet is open, else the working record) and brings the pages that have been shown
// up to date: General pages are marked modified, and refreshed unless the Advanced sheet is
// open; Advanced pages are refreshed.
void CfgRestoreAllPages();

// The "Advanced" button: runs the Advanced sheet. When it closes with OK after a "Restore ALL
// Settings " made inside it, the General pages that have been shown read the working record
// again: they still show the values from before the restore, and leaving or applying them
// would write those back over the factory values.
void CfgRunAdvancedSheet();
