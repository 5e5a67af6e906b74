// The controller's 256-byte big-endian configuration image and its conversion to and from a
// CfgRecord.
#pragma once

#include "cfg_record.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kCfgImageSize = 256;
inline constexpr std::size_t kCfgChecksumOffset = 252;
using CfgImage = std::array<std::uint8_t, kCfgImageSize>;

// One field of the image: where it sits in the image and in the record, how wide one element
// is and how many elements it has. The encoder and the decoder both walk this table.
struct CfgImageField {
    const char* name;
    std::size_t imageOffset;
    std::size_t recordOffset;
    std::size_t width;
    std::size_t count;
};

// All fields in image order, the checksum last.
extern const std::array<CfgImageField, 35> kCfgImageLayout;

// Byte-order routines: field address first, its place in the image second.
void PutBe32(const std::uint32_t* field, std::uint8_t* place);
void PutBe16(const std::uint16_t* field, std::uint8_t* place);
void PutU8(const std::uint8_t* field, std::uint8_t* place);
void GetBe32(std::uint32_t* field, const std::uint8_t* place);
void GetBe16(std::uint16_t* field, const std::uint8_t* place);
void GetU8(std::uint8_t* field, const std::uint8_t* place);

// Checksum of image bytes 0 to 251.
std::uint32_t CfgChecksum(const CfgImage& image);

// Writes every field into image and the fresh checksum into image and record->checksum.
void CfgEncode(CfgRecord* record, CfgImage& image);
// The image of a copy of record, with its fresh checksum; record is left as it is.
CfgImage CfgEncoded(CfgRecord record);
// Reads every field, checksum included, without any validation.
void CfgDecode(const CfgImage& image, CfgRecord* record);
// destination = source as its image carries it, with a fresh checksum.
void CfgCopyNormalised(CfgRecord* source, CfgRecord* destination);
// 1 when the images of the two records differ in any byte, else 0.
int CfgImagesDiffer(CfgRecord* working, CfgRecord* reference);
