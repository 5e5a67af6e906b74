// viFindRsrc's pattern language through the built library: what patterns mean, which are
// refused, and patterns that a backtracking or recursive matcher could not finish (deep
// nesting that exhausts the stack, repetitions whose ways of matching grow exponentially).
// This binary runs under a CTest time-out far below what such a matcher would take.
#include "sim_support.h"

#include <string>
#include <vector>

namespace simtest {
namespace {

using nlohmann::json;

class PatternTest : public SimFixture {
protected:
    void SetUp() override {
        Configure({{"controllers", json::array({{{"board", 0}, {"la", 0}},
                                                {{"board", 0}, {"la", 1}},
                                                {{"board", 1}, {"la", 5}}})}});
        Start();
    }
    void TearDown() override { Stop(); }

    // The status of viFindRsrc and the names it reports.
    std::pair<ViStatus, std::vector<std::string>> Find(const std::string& expression) {
        ViFindList list = 0;
        ViUInt32 count = 0;
        ViChar description[VI_FIND_BUFLEN] = {};
        const ViStatus status =
            lib_->viFindRsrc(rm_, expression.c_str(), &list, &count, description);
        std::vector<std::string> names;
        if (status == VI_SUCCESS) {
            names.emplace_back(description);
            for (ViUInt32 i = 1; i < count; ++i) {
                EXPECT_EQ(lib_->viFindNext(list, description), VI_SUCCESS);
                names.emplace_back(description);
            }
            EXPECT_EQ(lib_->viClose(list), VI_SUCCESS);
        }
        return {status, names};
    }

    static std::string Repeat(const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    }

    const std::vector<std::string> all_ = {"GPIB-VXI0::0::INSTR", "GPIB-VXI0::1::INSTR",
                                           "GPIB-VXI1::5::INSTR"};
};

TEST_F(PatternTest, GroupsRepetitionsAndClassesMatchTheWholeName) {
    const struct {
        std::string expression;
        std::vector<std::string> found;
    } cases[] = {
        {"GPIB-VXI(0::)+(0|1)::INSTR", {all_[0], all_[1]}},
        {"(GPIB-VXI0::)*[15]::INSTR", {all_[1]}},
        {"()*GPIB-VXI?*", all_},
        {"GPIB-VXI0::0::INSTR()", {all_[0]}},
        {"(gpib-vxi|x)(1|0)::(5|0)::instr", {all_[0], all_[2]}},
        {"GPIB-VXI[^0]::?*", {all_[2]}},
        {"GPIB-VXI?::[]0]::INSTR", {all_[0]}},
        {"((GPIB)-(VXI))1::5::INSTR|nothing", {all_[2]}},
        {"GPIB-VXI0::0::INST", {}},
        {"PIB-VXI0::0::INSTR", {}},
        {"", {}},
        {"(?*)*x", {}},
    };
    for (const auto& c : cases) {
        const auto [status, names] = Find(c.expression);
        EXPECT_EQ(names, c.found) << c.expression;
        EXPECT_EQ(status, c.found.empty() ? VI_ERROR_RSRC_NFOUND : VI_SUCCESS) << c.expression;
    }
}

TEST_F(PatternTest, MalformedPatternsAreRefused) {
    for (const std::string& expression : std::vector<std::string>{
             "(", ")", "GPIB(-VXI", "a)b", "*GPIB", "GPIB|*", "a**", "a+*", "(*a)", "[z-a]", "[abc",
             "x\\", "GPIB-VXI?*{VI_ATTR_VXI_LA==0}", Repeat("(", 20000)}) {
        EXPECT_EQ(Find(expression).first, VI_ERROR_INV_EXPR) << expression.substr(0, 40);
    }
}

TEST_F(PatternTest, PathologicalPatternsReturnAtOnce) {
    const std::string deep = Repeat("(", 20000) + Repeat(")", 20000);
    const struct {
        std::string expression;
        std::vector<std::string> found;
    } cases[] = {
        // Nesting that a recursive parser or matcher turns into stack depth.
        {deep, {}},
        {deep + "GPIB-VXI?*", all_},
        {Repeat("(", 20000) + "GPIB-VXI0::1::INSTR" + Repeat(")", 20000), {all_[1]}},
        {Repeat("?", 40000), {}},
        {Repeat("GPIB|", 20000) + "?*", all_},
        // Repetitions that a backtracking matcher tries in exponentially many ways: twelve
        // ?* took seconds, each further one about 2.7 times as long.
        {Repeat("?*", 40) + "x", {}},
        {Repeat("?*", 40) + "INSTR", all_},
        {Repeat("(?*)*", 30) + "x", {}},
        {Repeat("(G|?)*", 30) + "0::1::INSTR", {all_[1]}},
        {Repeat("(", 30) + "?*" + Repeat(")*", 30) + "y", {}},
    };
    for (const auto& c : cases) {
        const auto [status, names] = Find(c.expression);
        EXPECT_EQ(names, c.found) << c.expression.substr(0, 60);
        EXPECT_EQ(status, c.found.empty() ? VI_ERROR_RSRC_NFOUND : VI_SUCCESS)
            << c.expression.substr(0, 60);
    }
}

} // namespace
} // namespace simtest
