// The application scope in a process that starts with no application object.
#include "framework/application_scope.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Qt application objects keep a reference to argc and use the argv array for as long as they live,
// so these are globals rather than locals of a test.
int g_argc = 1;
char g_name[] = "application_scope_tests";
char* g_argv[] = {g_name, nullptr};

TEST(ApplicationScope, CreatesAGuiApplicationWhenNoneExistsAndDeletesIt) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    {
        fw::ApplicationScope scope;
        EXPECT_TRUE(scope.ok());
        EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    }
    // The inner block has ended by now, so the scope's destructor must have deleted the
    // application it made.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(ApplicationScope, UsesTheHostsApplicationAndLeavesItAlive) {
    auto app = std::make_unique<QApplication>(g_argc, g_argv);
    {
        fw::ApplicationScope scope;
        EXPECT_TRUE(scope.ok());
        EXPECT_EQ(QCoreApplication::instance(), app.get());
    }
    EXPECT_EQ(QCoreApplication::instance(), app.get());
}

// A QCoreApplication counts as an existing application but cannot carry widgets, so the scope must
// report failure without replacing or deleting it.
TEST(ApplicationScope, RefusesANonGuiApplication) {
    auto app = std::make_unique<QCoreApplication>(g_argc, g_argv);
    {
        fw::ApplicationScope scope;
        EXPECT_FALSE(scope.ok());
    }
    EXPECT_EQ(QCoreApplication::instance(), app.get());
}

} // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
