/*
 * Converts a CfgRecord to and from a 256-byte big-endian image whose last four bytes are a
 * checksum. One layout table drives both directions: each entry ties a place in the image to a
 * member of the record, and its width picks the Put or Get helper. Encoding also stores the new
 * checksum in the record it reads, which is why several functions take a source they can change.
 * Decoding takes the stored checksum as it stands, so a caller that wants it verified compares it
 * with CfgChecksum.
 */
#include "cfg_image.h"

#include <cstring>

namespace {

constexpr std::uint32_t kChecksumSeedA = 0x23142413;
constexpr std::uint32_t kChecksumSeedB = 0xFCFCEDEF;

// The width is that of one element, so an array is given as its element type and a count. The
// place in the record comes from offsetof, which leaves the record free to have padding or another
// order than the image.
#define CFG_FIELD(image_offset, member, element, n)                                                \
    CfgImageField {                                                                                \
#member, image_offset, offsetof(CfgRecord, member), sizeof(element), n                     \
    }

// Checks at compile time that the table packs the fields without gaps up to byte 256.
constexpr bool LayoutIsPacked(const std::array<CfgImageField, 35>& layout) {
    // The first entry starts at 0 and takes 4 * 32 = 128 bytes, so the second must start at 0x80.
    std::size_t next = 0;
    for (const auto& f : layout) {
        if (f.imageOffset != next) {
            return false;
        }
        next += f.width * f.count;
    }
    return next == kCfgImageSize;
}

} // namespace

// The checksum must stay the last entry, because CfgEncode leaves out the last one and writes it
// separately. Some wide fields are not aligned in the image, such as region1Size at 0x8A, so they
// are moved byte by byte.
constexpr std::array<CfgImageField, 35> kCfgImageLayout = {{
    CFG_FIELD(0x00, userCiVarAddr, std::uint32_t, 32),
    CFG_FIELD(0x80, opaqueWord1, std::uint32_t, 1),
    CFG_FIELD(0x84, opaqueWord2, std::uint32_t, 1),
    CFG_FIELD(0x88, cfgSignature, std::uint16_t, 1),
    CFG_FIELD(0x8A, region1Size, std::uint32_t, 1),
    CFG_FIELD(0x8E, maxProcesses, std::uint16_t, 1),
    CFG_FIELD(0x90, maxExchanges, std::uint16_t, 1),
    CFG_FIELD(0x92, maxMsgBuffers, std::uint16_t, 1),
    CFG_FIELD(0x94, opaqueBytes, std::uint8_t, 3),
    CFG_FIELD(0x97, gpibAddrAssign, std::uint8_t, 1),
    CFG_FIELD(0x98, gpibPrimaryAddr, std::uint8_t, 1),
    CFG_FIELD(0x99, modeFlags, std::uint8_t, 1),
    CFG_FIELD(0x9A, a24Base, std::uint32_t, 1),
    CFG_FIELD(0x9E, a32Base, std::uint32_t, 1),
    CFG_FIELD(0xA2, opaqueByte, std::uint8_t, 1),
    CFG_FIELD(0xA3, servantArea, std::uint8_t, 1),
    CFG_FIELD(0xA4, dcStartLa, std::uint8_t, 1),
    CFG_FIELD(0xA5, dciInactive, std::uint8_t, 1),
    CFG_FIELD(0xA6, ciGlobalBase, std::uint32_t, 1),
    CFG_FIELD(0xAA, ciBlockCount, std::uint16_t, 1),
    CFG_FIELD(0xAC, residentCiDebugMask, std::uint32_t, 1),
    CFG_FIELD(0xB0, residentCiBase, std::uint32_t, 12),
    CFG_FIELD(0xE0, intHandlerLa, std::uint8_t, 7),
    CFG_FIELD(0xE7, ctlFlags, std::uint8_t, 1),
    CFG_FIELD(0xE8, probeParserAddr, std::uint32_t, 1),
    CFG_FIELD(0xEC, logicalAddr, std::uint8_t, 1),
    CFG_FIELD(0xED, resetFlags, std::uint8_t, 1),
    CFG_FIELD(0xEE, opaqueHalf1, std::uint16_t, 1),
    CFG_FIELD(0xF0, opaqueHalf2, std::uint16_t, 1),
    CFG_FIELD(0xF2, vxiDeviceClass, std::uint8_t, 1),
    CFG_FIELD(0xF3, slaveAddrSpace, std::uint8_t, 1),
    CFG_FIELD(0xF4, protocolReg, std::uint16_t, 1),
    CFG_FIELD(0xF6, rmTimeout, std::uint16_t, 1),
    CFG_FIELD(0xF8, gpibAvoidMask, std::uint32_t, 1),
    CFG_FIELD(0xFC, checksum, std::uint32_t, 1),
}};

#undef CFG_FIELD

static_assert(LayoutIsPacked(kCfgImageLayout), "image fields must be packed without gaps");

// Shifts give the same bytes on a host of either byte order: 0x14F385DB becomes 14 F3 85 DB.
void PutBe32(const std::uint32_t* field, std::uint8_t* place) {
    place[0] = static_cast<std::uint8_t>(*field >> 24);
    place[1] = static_cast<std::uint8_t>(*field >> 16);
    place[2] = static_cast<std::uint8_t>(*field >> 8);
    place[3] = static_cast<std::uint8_t>(*field);
}

void PutBe16(const std::uint16_t* field, std::uint8_t* place) {
    place[0] = static_cast<std::uint8_t>(*field >> 8);
    place[1] = static_cast<std::uint8_t>(*field);
}

void PutU8(const std::uint8_t* field, std::uint8_t* place) {
    *place = *field;
}

// Each byte is widened to 32 bits before the shift; promoted to int only, a first byte of 0x80 or
// more would overflow the sign bit when shifted by 24.
void GetBe32(std::uint32_t* field, const std::uint8_t* place) {
    *field = (std::uint32_t{place[0]} << 24) | (std::uint32_t{place[1]} << 16) |
             (std::uint32_t{place[2]} << 8) | std::uint32_t{place[3]};
}

void GetBe16(std::uint16_t* field, const std::uint8_t* place) {
    *field = static_cast<std::uint16_t>((place[0] << 8) | place[1]);
}

void GetU8(std::uint8_t* field, const std::uint8_t* place) {
    *field = *place;
}

namespace {

// The record's fields are reached through the layout table's offsets; each access goes
// through a properly typed object of the field's own width.
template <typename T> T* FieldAt(CfgRecord* record, const CfgImageField& f, std::size_t i) {
    // The index steps in units of T, so T must have the width f.width; the switches in EncodeField
    // and DecodeField see to that.
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(record) + f.recordOffset) + i;
}

template <typename T>
const T* FieldAt(const CfgRecord* record, const CfgImageField& f, std::size_t i) {
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(record) +
                                      f.recordOffset) +
           i;
}

void EncodeField(const CfgRecord* record, const CfgImageField& f, CfgImage& image) {
    for (std::size_t i = 0; i < f.count; ++i) {
        // Element 2 of residentCiBase, for instance, goes to 0xB0 + 2 * 4 = 0xB8.
        std::uint8_t* place = image.data() + f.imageOffset + i * f.width;
        switch (f.width) {
        case 4:
            PutBe32(FieldAt<std::uint32_t>(record, f, i), place);
            break;
        case 2:
            PutBe16(FieldAt<std::uint16_t>(record, f, i), place);
            break;
        default:
            PutU8(FieldAt<std::uint8_t>(record, f, i), place);
            break;
        }
    }
}

void DecodeField(const CfgImage& image, const CfgImageField& f, CfgRecord* record) {
    for (std::size_t i = 0; i < f.count; ++i) {
        const std::uint8_t* place = image.data() + f.imageOffset + i * f.width;
        switch (f.width) {
        case 4:
            GetBe32(FieldAt<std::uint32_t>(record, f, i), place);
            break;
        case 2:
            GetBe16(FieldAt<std::uint16_t>(record, f, i), place);
            break;
        // The table holds widths 4, 2 and 1 only, so this case is the single bytes.
        default:
            GetU8(FieldAt<std::uint8_t>(record, f, i), place);
            break;
        }
    }
}

} // namespace

// Adds each big-endian word to one sum and takes it from the other, modulo 2^32, so the result is
// seed B minus seed A minus twice the total. Words that are all zero give 0xD9E8C9DC; a single
// word of 1 among them gives 0xD9E8C9DA.
std::uint32_t CfgChecksum(const CfgImage& image) {
    std::uint32_t a = kChecksumSeedA;
    std::uint32_t b = kChecksumSeedB;
    for (std::size_t offset = 0; offset < kCfgChecksumOffset; offset += 4) {
        std::uint32_t word = 0;
        GetBe32(&word, image.data() + offset);
        a += word;
        b -= word;
    }
    return b - a;
}

void CfgEncode(CfgRecord* record, CfgImage& image) {
    // Every field but the checksum, which is computed from the bytes before it.
    for (std::size_t i = 0; i + 1 < kCfgImageLayout.size(); ++i) {
        EncodeField(record, kCfgImageLayout[i], image);
    }
    // Must follow the loop, since the sum is taken over the bytes the loop has just written.
    record->checksum = CfgChecksum(image);
    PutBe32(&record->checksum, image.data() + kCfgChecksumOffset);
}

void CfgDecode(const CfgImage& image, CfgRecord* record) {
    for (const auto& f : kCfgImageLayout) {
        DecodeField(image, f, record);
    }
}

// The whole image is built before the destination is touched, so both may be the same record. The
// source's checksum is refreshed on the way.
void CfgCopyNormalised(CfgRecord* source, CfgRecord* destination) {
    CfgImage image{};
    CfgEncode(source, image);
    CfgDecode(image, destination);
}

// Comparing images rather than records keeps padding out of the result, and recomputing both
// checksums keeps a stale one from counting as a difference. Both records are left with fresh
// checksums.
int CfgImagesDiffer(CfgRecord* working, CfgRecord* reference) {
    CfgImage first{};
    CfgImage second{};
    CfgEncode(working, first);
    CfgEncode(reference, second);
    return std::memcmp(first.data(), second.data(), kCfgImageSize) != 0 ? 1 : 0;
}

// Takes the record by value, so the checksum is written to the copy and the caller's record stays
// as it was.
CfgImage CfgEncoded(CfgRecord record) {
    CfgImage image{};
    CfgEncode(&record, image);
    return image;
}
