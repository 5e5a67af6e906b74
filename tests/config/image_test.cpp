// The image layout, the checksum and the codec.
#include "config/cfg_factory.h"
#include "config/cfg_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Checks that a CfgRecord and its CfgImage bytes convert both ways without loss, and that the last
// four bytes hold a checksum over the 252 before them. Most tests start from Zero(), set one or
// two fields, pass the record through Encode and read the result with Be32 or byte by byte. Known
// checksum values come first, then a table of field offsets, then random images that tie decoding,
// encoding and the checksum formula together. The last tests cover comparing records, copying
// them, and the byte-order helpers.
CfgRecord Zero() {
    CfgRecord r;
    // Clears any padding as well as the fields, because later tests compare whole records with
    // memcmp.
    std::memset(&r, 0, sizeof r);
    return r;
}

// Takes the record by value: CfgEncode stores the new checksum in the record it is given, and here
// that lands in the copy. A test that needs the refreshed checksum calls CfgEncode itself.
CfgImage Encode(CfgRecord r) {
    CfgImage image{};
    image.fill(0xAA); // every byte must be written
    CfgEncode(&r, image);
    return image;
}

std::uint32_t Be32(const CfgImage& image, std::size_t offset) {
    // Each byte is widened before the shift; a plain uint8_t promotes to int, and a top byte such
    // as 0xD9 shifted by 24 would not fit in it.
    return (std::uint32_t{image[offset]} << 24) | (std::uint32_t{image[offset + 1]} << 16) |
           (std::uint32_t{image[offset + 2]} << 8) | image[offset + 3];
}

TEST(Image, AllZeroRecordEncodesToZerosAndTheSeedChecksum) {
    CfgRecord r = Zero();
    r.checksum = 0x12345678; // the old checksum has no influence
    CfgImage image{};
    CfgEncode(&r, image);
    for (std::size_t i = 0; i < kCfgChecksumOffset; ++i) {
        ASSERT_EQ(image[i], 0) << "offset " << i;
    }
    EXPECT_EQ(Be32(image, 252), 0xD9E8C9DCU);
    EXPECT_EQ(r.checksum, 0xD9E8C9DCU);
}

TEST(Image, ChecksumFollowsEveryWordBeforeIt) {
    CfgRecord r = Zero();
    // The first word becomes 1, so the sum is 1 and the result is 0xD9E8C9DC - 2 = 0xD9E8C9DA.
    r.userCiVarAddr[0] = 1;
    EXPECT_EQ(Be32(Encode(r), 252), 0xD9E8C9DAU);
    // The word at 248 is the last one summed; 0xD9E8C9DC - 2*S.
    r = Zero();
    r.gpibAvoidMask = 0x10;
    EXPECT_EQ(Be32(Encode(r), 252), 0xD9E8C9DCU - 0x20U);
}

// Every field at its offset, most significant byte first: each field gets a distinct value.
struct FieldCase {
    const char* name;
    // Position in the encoded image, not in the CfgRecord struct.
    std::size_t offset;
    std::size_t width;
    void (*set)(CfgRecord&);
    std::uint32_t expected; // of the first element
};

// For arrays, the first and last elements pin both the start and the stride: residentCiBase[11] is
// at 176 + 11 * 4 = 220. Values must be nonzero, or a field that was not written would look
// correct.
const FieldCase kFieldCases[] = {
    {"userCiVarAddr[0]", 0, 4, [](CfgRecord& r) { r.userCiVarAddr[0] = 0x01020304; }, 0x01020304},
    {"userCiVarAddr[31]", 124, 4, [](CfgRecord& r) { r.userCiVarAddr[31] = 0xA1B2C3D4; },
     0xA1B2C3D4},
    {"opaqueWord1", 128, 4, [](CfgRecord& r) { r.opaqueWord1 = 0x11223344; }, 0x11223344},
    {"opaqueWord2", 132, 4, [](CfgRecord& r) { r.opaqueWord2 = 0x55667788; }, 0x55667788},
    {"cfgSignature", 136, 2, [](CfgRecord& r) { r.cfgSignature = 0xFEED; }, 0xFEED},
    {"region1Size", 138, 4, [](CfgRecord& r) { r.region1Size = 0x000F0000; }, 0x000F0000},
    {"maxProcesses", 142, 2, [](CfgRecord& r) { r.maxProcesses = 0x1234; }, 0x1234},
    {"maxExchanges", 144, 2, [](CfgRecord& r) { r.maxExchanges = 0x2345; }, 0x2345},
    {"maxMsgBuffers", 146, 2, [](CfgRecord& r) { r.maxMsgBuffers = 0x3456; }, 0x3456},
    {"opaqueBytes[0]", 148, 1, [](CfgRecord& r) { r.opaqueBytes[0] = 0x9A; }, 0x9A},
    {"opaqueBytes[2]", 150, 1, [](CfgRecord& r) { r.opaqueBytes[2] = 0x9C; }, 0x9C},
    {"gpibAddrAssign", 151, 1, [](CfgRecord& r) { r.gpibAddrAssign = 0xFE; }, 0xFE},
    {"gpibPrimaryAddr", 152, 1, [](CfgRecord& r) { r.gpibPrimaryAddr = 0x1E; }, 0x1E},
    {"modeFlags", 153, 1, [](CfgRecord& r) { r.modeFlags = 0xE0; }, 0xE0},
    {"a24Base", 154, 4, [](CfgRecord& r) { r.a24Base = 0x00DFFFFF; }, 0x00DFFFFF},
    {"a32Base", 158, 4, [](CfgRecord& r) { r.a32Base = 0xDFFFFFFF; }, 0xDFFFFFFF},
    {"opaqueByte", 162, 1, [](CfgRecord& r) { r.opaqueByte = 0x77; }, 0x77},
    {"servantArea", 163, 1, [](CfgRecord& r) { r.servantArea = 0x88; }, 0x88},
    {"dcStartLa", 164, 1, [](CfgRecord& r) { r.dcStartLa = 0x99; }, 0x99},
    {"dciInactive", 165, 1, [](CfgRecord& r) { r.dciInactive = 1; }, 1},
    {"ciGlobalBase", 166, 4, [](CfgRecord& r) { r.ciGlobalBase = 0x000C0000; }, 0x000C0000},
    {"ciBlockCount", 170, 2, [](CfgRecord& r) { r.ciBlockCount = 0x0040; }, 0x0040},
    {"residentCiDebugMask", 172, 4, [](CfgRecord& r) { r.residentCiDebugMask = 0x00000FFF; },
     0x00000FFF},
    {"residentCiBase[0]", 176, 4, [](CfgRecord& r) { r.residentCiBase[0] = 0xCAFEBABE; },
     0xCAFEBABE},
    {"residentCiBase[11]", 220, 4, [](CfgRecord& r) { r.residentCiBase[11] = 0x0BADF00D; },
     0x0BADF00D},
    {"intHandlerLa[0]", 224, 1, [](CfgRecord& r) { r.intHandlerLa[0] = 0x11; }, 0x11},
    {"intHandlerLa[6]", 230, 1, [](CfgRecord& r) { r.intHandlerLa[6] = 0x17; }, 0x17},
    {"ctlFlags", 231, 1, [](CfgRecord& r) { r.ctlFlags = 0x1F; }, 0x1F},
    {"probeParserAddr", 232, 4, [](CfgRecord& r) { r.probeParserAddr = 0x00ABCDEE; }, 0x00ABCDEE},
    {"logicalAddr", 236, 1, [](CfgRecord& r) { r.logicalAddr = 0xFF; }, 0xFF},
    {"resetFlags", 237, 1, [](CfgRecord& r) { r.resetFlags = 0x07; }, 0x07},
    {"opaqueHalf1", 238, 2, [](CfgRecord& r) { r.opaqueHalf1 = 0x0FF6; }, 0x0FF6},
    {"opaqueHalf2", 240, 2, [](CfgRecord& r) { r.opaqueHalf2 = 0x08FF; }, 0x08FF},
    {"vxiDeviceClass", 242, 1, [](CfgRecord& r) { r.vxiDeviceClass = 3; }, 3},
    {"slaveAddrSpace", 243, 1, [](CfgRecord& r) { r.slaveAddrSpace = 3; }, 3},
    {"protocolReg", 244, 2, [](CfgRecord& r) { r.protocolReg = 0x0FF0; }, 0x0FF0},
    {"rmTimeout", 246, 2, [](CfgRecord& r) { r.rmTimeout = 0xBEEF; }, 0xBEEF},
    {"gpibAvoidMask", 248, 4, [](CfgRecord& r) { r.gpibAvoidMask = 0x80000001; }, 0x80000001},
};

TEST(Image, EveryFieldSitsAtItsOffsetBigEndian) {
    for (const auto& c : kFieldCases) {
        SCOPED_TRACE(c.name);
        CfgRecord r = Zero();
        c.set(r);
        const CfgImage image = Encode(r);
        std::uint32_t got = 0;
        for (std::size_t i = 0; i < c.width; ++i) {
            // Builds the value from the most significant byte down: region1Size reads 00 0F 00 00
            // and grows 0, 0xF, 0xF00, 0xF0000.
            got = (got << 8) | image[c.offset + i];
        }
        EXPECT_EQ(got, c.expected);
        // Nothing else of bytes 0 to 251 is touched.
        for (std::size_t i = 0; i < kCfgChecksumOffset; ++i) {
            if (i < c.offset || i >= c.offset + c.width) {
                ASSERT_EQ(image[i], 0) << "offset " << i;
            }
        }
        // And it decodes back into the same field.
        CfgRecord back = Zero();
        CfgDecode(image, &back);
        // Encode refreshed only its own copy, so r still has checksum 0 while back holds the one
        // from the image. Aligning them lets memcmp judge the other fields.
        r.checksum = back.checksum;
        EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0);
    }
}

TEST(Image, DecodeKeepsAWrongChecksumAndEncodeRepairsIt) {
    CfgImage image{};
    image[252] = 0xDE;
    image[253] = 0xAD;
    CfgRecord r = Zero();
    CfgDecode(image, &r);
    // Decoding takes the stored checksum as it is and does not reject a mismatch.
    EXPECT_EQ(r.checksum, 0xDEAD0000U);
    EXPECT_EQ(Be32(Encode(r), 252), 0xD9E8C9DCU);
}

TEST(Image, DecodeThenEncodeKeepsAnyImageAndWritesACorrectChecksum) {
    // A fixed seed gives the same images on each run, so a failure can be repeated.
    std::mt19937 random(20261222);
    for (int round = 0; round < 200; ++round) {
        CfgImage image{};
        for (auto& b : image) {
            b = static_cast<std::uint8_t>(random());
        }
        // Has no initial values, so CfgDecode must fill each field that CfgEncode reads back.
        CfgRecord r;
        CfgDecode(image, &r);
        CfgImage again{};
        CfgEncode(&r, again);
        ASSERT_EQ(std::memcmp(image.data(), again.data(), kCfgChecksumOffset), 0);
        // The random image carries an arbitrary checksum of its own, so this also shows that
        // CfgChecksum leaves bytes 252 to 255 out of the sum.
        ASSERT_EQ(Be32(again, 252), CfgChecksum(image));
        // The checksum is 0xD9E8C9DC - 2 * (sum of the 63 words).
        std::uint32_t sum = 0;
        for (std::size_t off = 0; off < kCfgChecksumOffset; off += 4) {
            sum += Be32(image, off);
        }
        // Unsigned arithmetic wraps modulo 2^32, as the formula needs: a sum of 0x70000000 gives
        // 0xD9E8C9DC - 0xE0000000 = 0xF9E8C9DC.
        ASSERT_EQ(Be32(again, 252), 0xD9E8C9DCU - 2U * sum);
    }
}

TEST(Image, DifferIgnoresOnlyTheChecksum) {
    CfgRecord a;
    CfgLoadFactoryDefaults(&a);
    CfgRecord b = a;
    b.checksum = 0x1;
    EXPECT_EQ(CfgImagesDiffer(&a, &b), 0);
    // Any bit of any other field makes them differ.
    for (const auto& f : kCfgImageLayout) {
        if (std::strcmp(f.name, "checksum") == 0) {
            continue;
        }
        // width is the size of one element, so an entry of width 4 and count 32 covers 128 bytes.
        for (std::size_t byte = 0; byte < f.width * f.count; ++byte) {
            CfgRecord c = a;
            // Indexes the struct in memory through recordOffset. XOR changes the byte whatever the
            // factory value was: 0x00 becomes 0x80 and 0xFF becomes 0x7F.
            reinterpret_cast<unsigned char*>(&c)[f.recordOffset + byte] ^= 0x80;
            ASSERT_EQ(CfgImagesDiffer(&c, &a), 1) << f.name << " byte " << byte;
        }
    }
}

TEST(Image, NormalisedCopyCarriesEveryFieldWithAFreshChecksum) {
    CfgRecord source;
    CfgLoadFactoryDefaults(&source);
    source.checksum = 0;
    source.opaqueHalf2 = 0x1234;
    CfgRecord destination = Zero();
    CfgCopyNormalised(&source, &destination);
    EXPECT_EQ(source.checksum, destination.checksum); // refreshed in the source too
    // Without this, two checksums both left at 0 would satisfy the equality above.
    EXPECT_NE(destination.checksum, 0U);
    EXPECT_EQ(std::memcmp(&source, &destination, sizeof source), 0);
}

TEST(Image, ByteOrderRoutines) {
    std::uint8_t place[4] = {};
    const std::uint32_t v32 = 0x000F0000;
    PutBe32(&v32, place);
    // The bytes are checked directly because a round trip alone would also pass if Put and Get
    // shared the same wrong order.
    EXPECT_EQ(place[0], 0x00);
    EXPECT_EQ(place[1], 0x0F);
    EXPECT_EQ(place[3], 0x00);
    std::uint32_t back32 = 0;
    GetBe32(&back32, place);
    EXPECT_EQ(back32, v32);
    const std::uint16_t v16 = 0xFEED;
    PutBe16(&v16, place);
    EXPECT_EQ(place[0], 0xFE);
    EXPECT_EQ(place[1], 0xED);
    std::uint16_t back16 = 0;
    GetBe16(&back16, place);
    EXPECT_EQ(back16, v16);
    const std::uint8_t v8 = 0x5A;
    PutU8(&v8, place);
    std::uint8_t back8 = 0;
    GetU8(&back8, place);
    EXPECT_EQ(back8, v8);
}

} // namespace
