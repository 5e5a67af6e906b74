// A field of a page that goes to the record on its own, with nothing else stored beside it
// (the pSOS page's five, the Code Instrument page's time out and A24 and A32 bases): what is
// typed is compared with what was there before, a change goes through the setter and the field
// shows what the record then holds. The pages list such fields in a table of PageField.
#pragma once

#include "config/cfg_record.h"
#include "hextext/hex_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

template <typename Page> struct PageField {
    int index;                    // its place in the page's table
    std::string Page::*text;      // its hex text; null for a decimal field, exchanged as its number
    std::uint32_t Page::*decimal; // the decimal field's number; null for a hex field
    bool sixteenBits;             // a 16-bit count: the low 16 bits of what is typed count
    int (*set)(CfgRecord* record, std::uint32_t value);
    // Reads the field from record into the page's number member; returns the value.
    std::uint32_t (*load)(Page& page, const CfgRecord* record);
};

namespace pagefield {

// A setter of a 16-bit field given the low 16 bits of the value.
template <int (*Set)(CfgRecord*, std::uint16_t)> int Set16(CfgRecord* record, std::uint32_t value) {
    return Set(record, static_cast<std::uint16_t>(value & 0xFFFFu));
}

template <typename Member> struct MemberOf;
template <typename Page, typename T> struct MemberOf<T Page::*> {
    using Class = Page;
    using Type = T;
};

// PageField::load for a getter and the page's number member of the getter's width.
template <auto Number, int (*Get)(const CfgRecord*, typename MemberOf<decltype(Number)>::Type*)>
std::uint32_t Load(typename MemberOf<decltype(Number)>::Class& page, const CfgRecord* record) {
    typename MemberOf<decltype(Number)>::Type value = 0;
    Get(record, &value);
    page.*Number = value;
    return value;
}

// The field's value as typed (as the last exchange read it).
template <typename Page> std::uint32_t Typed(const Page& page, const PageField<Page>& field) {
    if (field.text == nullptr) {
        return page.*field.decimal;
    }
    const std::uint32_t value = HexToValue(page.*field.text);
    return field.sixteenBits ? (value & 0xFFFFu) : value;
}

// Each field's value as typed, by its index.
template <typename Page, std::size_t N>
std::array<std::uint32_t, N> AllTyped(const Page& page, const PageField<Page> (&fields)[N]) {
    std::array<std::uint32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = Typed(page, fields[i]);
    }
    return values;
}

// Reads the field from record into the page: its number member and, for a hex field, its
// text. Returns the value.
template <typename Page>
std::uint32_t Load(Page& page, const PageField<Page>& field, const CfgRecord* record) {
    const std::uint32_t value = field.load(page, record);
    if (field.text != nullptr) {
        page.*field.text = ValueToHex(value);
    }
    return value;
}

} // namespace pagefield
