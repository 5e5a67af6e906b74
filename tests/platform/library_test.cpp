// The system loader on a library built for the test.
#include "platform/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef PROBE_LIBRARY_PATH
#error "PROBE_LIBRARY_PATH must name the probe library"
#endif

namespace {

using ProbeFn = int (*)(int);

TEST(SystemLibraryLoader, LoadsByPathAndFindsTheExportedFunction) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    platform::LibraryHandle library = loader.Load(PROBE_LIBRARY_PATH);
    ASSERT_NE(library, nullptr);
    void* symbol = loader.FindSymbol(library, "tessel_platform_probe");
    ASSERT_NE(symbol, nullptr);
    // The probe returns value * 2 + 1, so 20 must give 41. Calling through the pointer shows that
    // the symbol is the function itself and that its code is mapped. The null check above must
    // come first, or a failed lookup would crash the test here.
    EXPECT_EQ(reinterpret_cast<ProbeFn>(symbol)(20), 41);
    EXPECT_EQ(loader.FindSymbol(library, "tessel_platform_absent"), nullptr);
    // A name is matched whole, not as a prefix.
    EXPECT_EQ(loader.FindSymbol(library, "tessel_platform"), nullptr);
    loader.Unload(library);
}

TEST(SystemLibraryLoader, LoadsABareFileNameThroughTheSearchPath) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    // The build must define PROBE_LIBRARY_NAME as well, and the system's search path must reach
    // the probe library's folder when the test runs.
    platform::LibraryHandle library = loader.Load(PROBE_LIBRARY_NAME);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(loader.FindSymbol(library, "tessel_platform_probe"), nullptr);
    loader.Unload(library);
}

TEST(SystemLibraryLoader, EachLoadIsReleasedByItsOwnUnload) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    platform::LibraryHandle first = loader.Load(PROBE_LIBRARY_PATH);
    platform::LibraryHandle second = loader.Load(PROBE_LIBRARY_PATH);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    loader.Unload(first);
    // Still loaded through the second handle.
    void* symbol = loader.FindSymbol(second, "tessel_platform_probe");
    ASSERT_NE(symbol, nullptr);
    // 1 * 2 + 1 = 3: the code still runs after the first Unload, so two loads of one file need two
    // unloads.
    EXPECT_EQ(reinterpret_cast<ProbeFn>(symbol)(1), 3);
    loader.Unload(second);
}

TEST(SystemLibraryLoader, RefusesWhatCannotBeLoaded) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    const std::string missing = std::string(PROBE_LIBRARY_PATH) + ".absent";
    for (const std::string& name :
         {missing, std::string("libtessel-no-such-library.so"), std::string()}) {
        EXPECT_EQ(loader.Load(name), nullptr) << "'" << name << "'";
        // The loader's reason names what it could not load.
        const std::string reason = loader.LastError();
        // An empty name cannot be quoted in a reason, so that case looks for fixed words instead;
        // the next test pins their full text.
        EXPECT_NE(reason.find(name.empty() ? "no file name" : name), std::string::npos) << reason;
    }
    EXPECT_EQ(loader.FindSymbol(nullptr, "tessel_platform_probe"), nullptr);
    loader.Unload(nullptr); // no library: nothing to do
}

TEST(SystemLibraryLoader, SaysWhyALoadFailedAndForgetsItAfterASuccess) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    const std::string missing = std::string(PROBE_LIBRARY_PATH) + ".absent";
    ASSERT_EQ(loader.Load(missing), nullptr);
    EXPECT_NE(loader.LastError().find(missing), std::string::npos) << loader.LastError();
    // The second failure must replace the reason of the first, so that LastError speaks of the
    // latest Load.
    ASSERT_EQ(loader.Load(std::string()), nullptr);
    EXPECT_EQ(loader.LastError(), "no file name given");
    platform::LibraryHandle library = loader.Load(PROBE_LIBRARY_PATH);
    ASSERT_NE(library, nullptr);
    // A successful Load clears the reason left by the failed one before it.
    EXPECT_EQ(loader.LastError(), "");
    loader.Unload(library);
}

TEST(SystemLibraryLoader, TellsTheFileItResolvedForABareName) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    platform::LibraryHandle library = loader.Load(PROBE_LIBRARY_NAME);
    ASSERT_NE(library, nullptr);
#if defined(_WIN32)
    // Windows spells the path its own way (drive letter, backslashes).
    EXPECT_TRUE(std::filesystem::equivalent(platform::LibraryPath(library), PROBE_LIBRARY_PATH))
        << platform::LibraryPath(library);
#else
    // This compares text, not files, so PROBE_LIBRARY_PATH must be spelled just as the loader
    // reports the path; another spelling of the same file would fail.
    EXPECT_EQ(platform::LibraryPath(library), PROBE_LIBRARY_PATH);
#endif
    loader.Unload(library);
    // With no library there is no path: a null handle gives the empty string.
    EXPECT_EQ(platform::LibraryPath(nullptr), "");
}

} // namespace
