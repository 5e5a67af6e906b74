/*
 * Turns the names a controller can be given into one name to lock it by. CanonicalControllerName
 * works on text alone: it takes board and logical address apart and writes them back in one
 * spelling. ResolveControllerName tries that first and loads the VISA library only for a name of
 * another form. It then opens the resource, reads its name attribute, closes it and puts the
 * answer through the same text step, so an alias and a direct name end alike.
 */
#include "cli/controller_name.h"

#include "cli/controller.h"
#include "link/protocol.h"
#include "link/visa.h"
#include "platform/library.h"

#include <cctype>
#include <cstring>

namespace cli {
namespace {

constexpr ViAttr kAttrRsrcName = 0xBFFF0002; // VI_ATTR_RSRC_NAME, ViChar[256]
constexpr std::size_t kRsrcNameSize = 256;

std::optional<unsigned> Number(std::string_view text) {
    // Five digits at most keep the sum at or below 99999, so it cannot overflow.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> CanonicalControllerName(std::string_view name) {
    if (!StartsWithNoCase(name, "gpib-vxi")) {
        return std::nullopt;
    }
    // 8 is the length of "gpib-vxi". "gpib-vxi::05::instr" leaves "::05::instr", an empty board,
    // read as 0, and then 05, which becomes "GPIB-VXI0::5::INSTR".
    name.remove_prefix(8);
    const std::size_t sep = name.find("::");
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view boardText = name.substr(0, sep);
    const std::optional<unsigned> board = boardText.empty() ? 0U : Number(boardText);
    name.remove_prefix(sep + 2);
    const std::size_t tail = name.find("::");
    const std::optional<unsigned> la = Number(name.substr(0, tail));
    // 7 is "::" and "instr" together, so nothing may follow the suffix.
    if (tail != std::string_view::npos &&
        !(name.size() == tail + 7 && StartsWithNoCase(name.substr(tail + 2), "instr"))) {
        return std::nullopt;
    }
    if (!board || !la) {
        return std::nullopt;
    }
    return "GPIB-VXI" + std::to_string(*board) + "::" + std::to_string(*la) + "::INSTR";
}

std::string ResolveControllerName(const std::string& name) {
    if (std::optional<std::string> canonical = CanonicalControllerName(name)) {
        return *canonical;
    }
    const platform::LoadedLibrary library(VisaLibraryName());
    const auto openDefaultRM = library.Find<ViOpenDefaultRMFn>("viOpenDefaultRM");
    const auto open = library.Find<ViOpenFn>("viOpen");
    const auto close = library.Find<ViCloseFn>("viClose");
    const auto getAttribute = library.Find<ViGetAttributeFn>("viGetAttribute");
    if (library.handle() == nullptr || openDefaultRM == nullptr || open == nullptr ||
        close == nullptr || getAttribute == nullptr) {
        return {};
    }
    ViSession rm = 0;
    if (openDefaultRM(&rm) < VI_SUCCESS) {
        return {};
    }
    std::string resolved;
    ViSession vi = 0;
    if (open(rm, name.c_str(), kCfgOpenAccessMode, kCfgOpenTimeout, &vi) >= VI_SUCCESS) {
        // The extra zero byte keeps the text terminated even when the attribute fills all 256
        // characters.
        char text[kRsrcNameSize + 1] = {};
        if (getAttribute(vi, kAttrRsrcName, text) >= VI_SUCCESS) {
            resolved.assign(text, strnlen(text, kRsrcNameSize));
        }
        close(vi);
    }
    close(rm);
    if (std::optional<std::string> canonical = CanonicalControllerName(resolved)) {
        return *canonical;
    }
    return resolved;
}

} // namespace cli
